// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC speaker's square wave, rendered sample by sample from the tone queue's tones. Every sound
// device renders through it, so that all of them place and shape tones alike.

#include "console/tones.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

namespace console {

// Renders scheduled tones as a square wave, sample by sample. Pure, so that tests can drive it
// with sample counts of their own; the sound devices' buffer fillers are its only callers.
class SquareWaveSynth {
  public:
    SquareWaveSynth(int rate_hz, std::int16_t amplitude);

    // Schedules a tone after those already scheduled. A start that has already been rendered, or
    // that lies within a sample of the previous tone's end, moves so that the tone follows on
    // without a gap or an overlap; the length in samples never changes.
    void add(const Tone& tone);
    // Drops every tone; the next sample rendered is silence.
    void clear();
    // Writes the next out.size() samples.
    void render(std::span<std::int16_t> out);

    // Samples rendered so far.
    [[nodiscard]] std::int64_t position() const { return position_; }
    // One past the last sample of the last tone scheduled; at most position() once all is played.
    [[nodiscard]] std::int64_t scheduled_end() const { return scheduled_end_; }
    [[nodiscard]] int rate_hz() const { return rate_hz_; }
    // A duration on the tone queue's clock in whole samples, rounded to the nearest.
    [[nodiscard]] std::int64_t to_samples(Duration d) const;
    [[nodiscard]] Duration to_duration(std::int64_t samples) const;

  private:
    struct Scheduled {
        std::int64_t start = 0; // first sample
        std::int64_t end = 0;   // one past the last sample
        // Half-periods per sample are this over the rate; 0 for silence.
        std::int64_t half_periods_step = 0;
    };

    void begin_tone(const Scheduled& tone);

    int rate_hz_;
    std::int16_t amplitude_;
    std::deque<Scheduled> tones_;
    std::int64_t position_ = 0;
    std::int64_t scheduled_end_ = 0; // end of the last tone added
    std::int16_t last_sample_ = 0;
    // The tone being rendered: its start, progress within the half-period (in units of
    // 1 / rate, so that the count is exact), and level.
    std::int64_t current_start_ = -1;
    std::int64_t phase_ = 0;
    bool high_ = true;
};

// The square wave of a device that rests while nothing sounds, on the tone queue's steady clock:
// whenever a run of tones starts, the queue's time then is mapped onto the next sample to be
// rendered, so that the tones of one run follow each other to the sample. The device guards it
// with a lock of its own.
class RestingSynth {
  public:
    RestingSynth(int rate_hz, std::int16_t amplitude) : synth_(rate_hz, amplitude) {}

    // Schedules a tone, and starts a run at now when none is under way; true when it did.
    bool add(const Tone& tone, Duration now);
    // The device has played everything, or has failed: the next tone starts a run.
    void rest() { playing_ = false; }

    [[nodiscard]] bool playing() const { return playing_; }
    // Runs started so far.
    [[nodiscard]] int runs() const { return runs_; }
    // Whether samples of a scheduled tone are still to be rendered.
    [[nodiscard]] bool scheduled() const { return synth_.position() < synth_.scheduled_end(); }
    [[nodiscard]] SquareWaveSynth& synth() { return synth_; }

  private:
    SquareWaveSynth synth_;
    Duration origin_{}; // the queue's time of the synth's sample 0 in this run
    bool playing_ = false;
    int runs_ = 0;
};

// A sound device that rests while nothing sounds (the sound server's stream, the ALSA PCM). It is
// timed on the steady clock: a device at rest has no samples that count the time.
class RestingDevice : public SoundDevice {
  public:
    static constexpr int rate_hz = 48000;
    // A quarter of full scale: clearly audible, far from harsh.
    static constexpr std::int16_t amplitude = 8192;

    [[nodiscard]] Duration now() final { return clock_.now(); }
    void sleep_for(Duration d) final { clock_.sleep_for(d); }

    // Whether it plays: from a tone's queueing until it has played all.
    [[nodiscard]] virtual bool playing() const = 0;
    // Runs of tones started since it opened.
    [[nodiscard]] virtual int runs() const = 0;

    // The edges of a run, where a tone queued at the wrong moment could be cut or lost.
    enum class Edge {
        written,  // the last sample scheduled has gone to the device
        draining, // the device is still playing what was written
        replied,  // the server has said that all is played (the sound server's stream only)
        rested,   // the device has stopped
    };
    // For tests: calls hook whenever the device reaches an edge, on the thread that reaches it
    // (the device's own, or one queueing a tone), at a point where hook may queue tones.
    virtual void watch_edges(std::function<void(Edge)> hook) = 0;

  private:
    SteadyClock clock_;
};

} // namespace console
