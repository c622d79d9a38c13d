// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/detail/poll_schedule.hpp"

#include <algorithm>

namespace console {

// Turns clock time into whole polls counted from start_: deadline() and time_left() look ahead
// from counted_, and take() moves it on.
PollSchedule::PollSchedule(Clock& clock) : clock_(clock), start_(clock.now()) {}

Duration PollSchedule::deadline(int max_polls) const {
    return start_ + (counted_ + std::max(max_polls, 1)) * poll_time;
}

Duration PollSchedule::time_left(int max_polls) const {
    return std::max(deadline(max_polls) - clock_.now(), Duration::zero());
}

int PollSchedule::take(int max_polls) {
    max_polls = std::max(max_polls, 1);
    const long long passed = (clock_.now() - start_) / poll_time;
    // With counted_ at 5, 40 polls passed and max_polls 10, counted_ jumps to 30, so take()
    // returns 10 and leaves it at 40.
    if (passed - counted_ > max_polls) {
        counted_ = passed - max_polls;
    }
    const long long polls = std::clamp<long long>(passed - counted_, 1, max_polls);
    counted_ += polls;
    return static_cast<int>(polls);
}

} // namespace console
