// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Tones on the sound device through SDL audio. The device's sample counter is also the clock that
// the tone queue runs on, so that play_tone's waiting follows what the device has played, not
// what the wall clock says. Used by every backend; SDL's types stay in the .cpp file.

#include "console/detail/square_wave.hpp"
#include "console/tones.hpp"

#include <cstdint>
#include <memory>

namespace console {

class SdlAudio final : public SoundDevice {
  public:
    static constexpr int rate_hz = 48000;
    // 10 ms: the step by which the clock moves, and a whole number of milliseconds, as SDL's
    // disk driver (which writes files for tests) needs to keep real time.
    static constexpr int buffer_samples = 480;
    // A quarter of full scale: clearly audible, far from harsh.
    static constexpr std::int16_t amplitude = 8192;

    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio() override;

    // Samples the device has taken from the program, as time; silence counts too, so time runs
    // on while no tone sounds.
    [[nodiscard]] Duration now() override;
    // Sleeps in small steps until the device has taken d more.
    void sleep_for(Duration d) override;
    void tone_queued(const Tone& tone) override;
    void stop() override;

    // Shared with the audio callback, which gets it as its userdata.
    struct State;

  private:
    friend std::unique_ptr<SdlAudio> open_sdl_audio();
    SdlAudio(std::unique_ptr<State> state, std::uint32_t device);

    std::unique_ptr<State> state_;
    std::uint32_t device_;
};

// Opens the default sound device for 16-bit mono at SdlAudio::rate_hz and starts it. Nothing
// when no device opens (no sound server, no driver): the program then keeps the same timing on
// a steady clock, silently.
[[nodiscard]] std::unique_ptr<SdlAudio> open_sdl_audio();
// The same on a thread that ends once the device is open: SDL's state for the thread (its error
// text) is freed before returning, as SDL would not free it for a thread it did not start.
[[nodiscard]] std::unique_ptr<SdlAudio> open_sdl_audio_from_worker();

} // namespace console
