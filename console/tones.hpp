// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The tone queue of the PC speaker, driven by a clock that is given to it so that tests run on a
// fake clock and never sleep.

#include <chrono>
#include <deque>
#include <vector>

namespace console {

using Duration = std::chrono::nanoseconds;

class Clock {
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual Duration now() = 0;
    virtual void sleep_for(Duration d) = 0;
};

// The machine's monotonic clock; sleeping blocks the thread.
class SteadyClock final : public Clock {
  public:
    [[nodiscard]] Duration now() override;
    void sleep_for(Duration d) override;
};

// A clock that moves only when told: sleeping advances it at once, so tests never wait.
class FakeClock final : public Clock {
  public:
    [[nodiscard]] Duration now() override { return now_; }
    void sleep_for(Duration d) override;
    void advance(Duration d) { now_ += d; }
    // All the time that sleep_for has been asked to wait.
    [[nodiscard]] Duration slept() const { return slept_; }

  private:
    Duration now_{};
    Duration slept_{};
};

struct Tone {
    int freq_hz = 0;
    Duration start{};  // on the clock of the queue
    Duration length{}; // exact, before any rounding to samples
    [[nodiscard]] Duration end() const { return start + length; }
    friend bool operator==(const Tone&, const Tone&) = default;
};

// One period of the speaker timer: 2048 / 1193180 s.
inline constexpr double timer_period_s = 2048.0 / 1193180.0;
// The same, rounded to the clock's unit (1716422 ns).
inline constexpr Duration timer_period{1716422};

inline constexpr int min_freq_hz = 37;
inline constexpr int max_freq_hz = 32767;

// How long a tone of the given length lasts: u + floor(u / 2) timer periods, u = length * 22
// rounded (0.5 lasts 27.5 ms, 2 lasts 113.3 ms).
Duration tone_duration(double length);

// Where tones go: a sound device, or nowhere (the timing stays the same either way).
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    virtual void tone_queued(const Tone& tone) = 0;
    // Silences the sink at once, dropping every queued tone.
    virtual void stop() = 0;
};

// A sound device: where tones go, and the clock they are timed on (its samples played).
class SoundDevice : public Clock, public AudioSink {};

class SilentSink final : public AudioSink {
  public:
    void tone_queued(const Tone&) override {}
    void stop() override {}
};

class ToneQueue {
  public:
    ToneQueue(Clock& clock, AudioSink& sink) : clock_(clock), sink_(sink) {}

    // Waits (on the clock) while the queue is full, then queues the tone to start when the one
    // before it ends, and returns. freq_hz is clamped to 37-32767.
    //
    // Full means two unfinished tones, where a tone within its last timer period counts as
    // finished: so a second tone queues at once behind a sounding one, and a third waits until
    // the first is in its last period.
    void play_tone(int freq_hz, double length);
    // Stops the sounding tone and drops the queued ones.
    void stop();

    // The tones not yet ended at now(), the sounding one first.
    [[nodiscard]] std::vector<Tone> pending();
    // When the last queued tone ends, or now() when the queue is idle.
    [[nodiscard]] Duration idle_at();

  private:
    void drop_ended(Duration now);

    Clock& clock_;
    AudioSink& sink_;
    std::deque<Tone> queue_; // tones not yet finished, the sounding one first
};

} // namespace console
