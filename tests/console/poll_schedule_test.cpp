// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/detail/poll_schedule.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using console::FakeClock;
using console::PollSchedule;
using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(PollSchedule, CountsTheMillisecondsThatPassedWhateverEachWaitTook) {
    FakeClock clock;
    clock.advance(milliseconds(5000)); // the schedule starts at the clock's present time
    PollSchedule polls(clock);
    long long total = 0;
    // Waits of 4.3 ms each, as a browser's clamped timer gives them: 2000 polls take 2 s.
    while (total < 2000) {
        clock.advance(microseconds(4300));
        total += polls.take(static_cast<int>(2000 - total));
    }
    EXPECT_EQ(total, 2000);
    EXPECT_GE(clock.now(), milliseconds(5000 + 2000));
    EXPECT_LT(clock.now(), milliseconds(5000 + 2000) + microseconds(4300));
}

TEST(PollSchedule, APollCountsOnceEvenWhenNoTimePassed) {
    FakeClock clock;
    PollSchedule polls(clock);
    EXPECT_EQ(polls.take(10), 1);
    EXPECT_EQ(polls.take(10), 1);
    // Those two polls are ahead of the clock: the next millisecond pays them back.
    clock.advance(milliseconds(3));
    EXPECT_EQ(polls.take(10), 1);
    clock.advance(milliseconds(2));
    EXPECT_EQ(polls.take(10), 2);
}

TEST(PollSchedule, TheDeadlineIsWhenTheLastAllowedPollIsDue) {
    FakeClock clock;
    clock.advance(milliseconds(7));
    PollSchedule polls(clock);
    EXPECT_EQ(polls.deadline(2000), milliseconds(7 + 2000));
    clock.advance(milliseconds(500));
    EXPECT_EQ(polls.take(2000), 500);
    EXPECT_EQ(polls.deadline(1500), milliseconds(7 + 2000));
    EXPECT_EQ(polls.deadline(0), milliseconds(7 + 501)) << "a poll is at least one";
}

TEST(PollSchedule, AScheduleFarBehindDropsWhatItCannotCount) {
    FakeClock clock;
    PollSchedule polls(clock);
    clock.advance(std::chrono::hours(1)); // the machine slept
    EXPECT_EQ(polls.take(2000), 2000);
    EXPECT_EQ(polls.take(2000), 1) << "the hour is not run through in steps of 2000";
    clock.advance(milliseconds(10));
    EXPECT_EQ(polls.take(2000), 9) << "ten milliseconds, less the poll counted ahead";
}

} // namespace
