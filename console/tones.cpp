// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/tones.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace console {

namespace {

// The PC's longest tone; also keeps the arithmetic below far from overflow.
constexpr double max_length = 65535.0;
constexpr long long timer_ticks_per_period = 2048;
constexpr long long timer_hz = 1193180;

} // namespace

Duration SteadyClock::now() {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::sleep_for(Duration d) {
    std::this_thread::sleep_for(d);
}

void FakeClock::sleep_for(Duration d) {
    if (d > Duration::zero()) {
        now_ += d;
        slept_ += d;
    }
}

Duration tone_duration(double length) {
    if (!(length > 0.0)) { // also catches NaN
        return Duration::zero();
    }
    const long long u = std::lround(std::min(length, max_length) * 22.0);
    const long long periods = u + u / 2;
    const long long ns =
        (periods * timer_ticks_per_period * 1'000'000'000LL + timer_hz / 2) / timer_hz;
    return Duration{ns};
}

void ToneQueue::drop_ended(Duration now) {
    while (!queue_.empty() && queue_.front().end() <= now) {
        queue_.pop_front();
    }
}

std::vector<Tone> ToneQueue::pending() {
    drop_ended(clock_.now());
    return {queue_.begin(), queue_.end()};
}

Duration ToneQueue::idle_at() {
    const Duration now = clock_.now();
    drop_ended(now);
    return queue_.empty() ? now : std::max(now, queue_.back().end());
}

void ToneQueue::play_tone(int freq_hz, double length) {
    const Tone shape{std::clamp(freq_hz, min_freq_hz, max_freq_hz), Duration{},
                     tone_duration(length)};
    for (;;) {
        const Duration now = clock_.now();
        drop_ended(now);
        // Tones still busy beyond their last timer period; the queue is sorted by end.
        const auto busy = std::count_if(queue_.begin(), queue_.end(), [&](const Tone& t) {
            return t.end() - now > timer_period;
        });
        if (busy < 2) {
            break;
        }
        // The first busy tone reaches its last period then; the wait is always positive.
        const auto first_busy = std::find_if(queue_.begin(), queue_.end(), [&](const Tone& t) {
            return t.end() - now > timer_period;
        });
        clock_.sleep_for(first_busy->end() - timer_period - now);
    }
    Tone tone = shape;
    tone.start = idle_at();
    queue_.push_back(tone);
    sink_.tone_queued(tone);
}

void ToneQueue::stop() {
    queue_.clear();
    sink_.stop();
}

} // namespace console
