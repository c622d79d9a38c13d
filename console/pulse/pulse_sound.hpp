// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Tones through a sound server that speaks PulseAudio's protocol (PulseAudio itself, or PipeWire's
// server for it). SDL's device keeps a thread awake for every buffer for as long as it is open;
// this stream is corked instead whenever nothing sounds, so that an idle program has no sound
// thread awake at all and the server can let the sound card rest.
//
// The tone queue runs on the steady clock. When the stream starts, the queue's time is mapped onto
// its samples, so that tones of one run follow each other to the sample; the stream is corked
// again once the server has played all that was written. The libpulse types stay in the .cpp
// file.

#include "console/detail/square_wave.hpp"

#include <memory>

namespace console {

class PulseSound final : public RestingDevice {
  public:
    // What the server holds ahead of the speaker: short, so that a key's tone follows the key
    // at once, and long enough for a loaded machine to keep the stream fed.
    static constexpr int latency_ms = 20;

    PulseSound(const PulseSound&) = delete;
    PulseSound& operator=(const PulseSound&) = delete;
    ~PulseSound() override;

    void tone_queued(const Tone& tone) override;
    void stop() override;
    void watch_edges(std::function<void(Edge)> hook) override;

    [[nodiscard]] bool playing() const override;
    [[nodiscard]] int runs() const override;

    // Shared with libpulse's callbacks, which run on its own thread.
    struct State;

  private:
    friend std::unique_ptr<PulseSound> open_pulse_sound(const char* client_name);
    explicit PulseSound(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// Connects to the user's sound server (wherever libpulse looks: PULSE_SERVER, the client
// configuration, the user's runtime folder) without starting one, and opens a corked stream of
// 16-bit mono at PulseSound::rate_hz on its default sink. Nothing when there is no server or it
// refuses the stream.
[[nodiscard]] std::unique_ptr<PulseSound> open_pulse_sound(const char* client_name);

} // namespace console
