// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Tones straight through an ALSA PCM, for machines without a sound server. Like the sound
// server's stream, the PCM is stopped whenever nothing sounds: its writer thread then sleeps
// without a timeout and the sound card rests, so that an idle program has no sound thread awake.
//
// The tone queue runs on the steady clock. When a run of tones starts, the queue's time is mapped
// onto the PCM's samples, so that tones of one run follow each other to the sample; the PCM is
// stopped again once it has played all that was written. The libasound types stay in the .cpp
// file.

#include "console/detail/square_wave.hpp"

#include <memory>

namespace console {

class AlsaSound final : public RestingDevice {
  public:
    // Written a period at a time into a buffer of a few: a key's tone follows the key at once,
    // and a loaded machine still keeps the PCM fed.
    static constexpr int period_ms = 5;
    static constexpr int buffer_ms = 20;

    AlsaSound(const AlsaSound&) = delete;
    AlsaSound& operator=(const AlsaSound&) = delete;
    ~AlsaSound() override;

    void tone_queued(const Tone& tone) override;
    void stop() override;
    void watch_edges(std::function<void(Edge)> hook) override;

    [[nodiscard]] bool playing() const override;
    [[nodiscard]] int runs() const override;

    // Shared between the caller's thread and the writer thread, which alone uses the PCM.
    struct State;

  private:
    friend std::unique_ptr<AlsaSound> open_alsa_sound(const char* device);
    explicit AlsaSound(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// Opens the ALSA PCM `device` (the program passes "default") for 16-bit mono at
// AlsaSound::rate_hz and starts its writer thread. Nothing when the PCM does not open or refuses
// that format; ALSA's own messages about it are dropped, never printed.
[[nodiscard]] std::unique_ptr<AlsaSound> open_alsa_sound(const char* device);

} // namespace console
