// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Keyboard polls counted against a clock, one every millisecond, so that what hangs on a count of
// polls (the message line's pace) keeps to time however long each wait for a key really took.

#include "console/console.hpp"
#include "console/tones.hpp"

#include <chrono>
#include <string>
#include <utility>

namespace console {

class PollSchedule {
  public:
    static constexpr Duration poll_time = std::chrono::milliseconds(1);

    // The schedule starts at the clock's present time.
    explicit PollSchedule(Clock& clock);

    // When max_polls more polls will have passed: the latest a poll may wait for a key.
    [[nodiscard]] Duration deadline(int max_polls) const;
    // How long a poll may still wait for a key from now: to the deadline, never below zero. A
    // console waits that long in one blocking call (or less, when a key comes) and then counts
    // with take() the polls that passed meanwhile.
    [[nodiscard]] Duration time_left(int max_polls) const;
    // Counts the polls that passed since the last call, at least 1 (a poll happened) and at most
    // max_polls. A schedule that fell further behind than that (the program was held up, the
    // machine slept) drops the excess, so that it never runs through polls to catch up.
    int take(int max_polls);

    // One keyboard poll as a console waits for a key: a key that read() finds is taken at once;
    // else one blocking wait(time_left) for input, at most to the deadline of max_polls polls,
    // and read() again. The polls that passed meanwhile are counted on the clock.
    template <typename Read, typename Wait>
    Poll poll(int max_polls, Read&& read, Wait&& wait) {
        std::string key = read();
        if (key.empty()) {
            wait(time_left(max_polls));
            key = read();
        }
        return Poll{std::move(key), take(max_polls)};
    }

  private:
    Clock& clock_;
    Duration start_;
    long long counted_ = 0;
};

} // namespace console
