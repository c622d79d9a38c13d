// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/headless_console.hpp"
#include "console/tones.hpp"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using console::Duration;
using console::FakeClock;
using console::RecordingSink;
using console::Tone;
using console::tone_duration;
using console::ToneQueue;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Checks how long tones last and when a queue of them starts, waits and stops. Lengths are tested
// directly against the speaker timer's period. The queue runs on a fake clock and hands its tones
// to a recording sink, so a wait shows up as an exact advance of the clock and no real time
// passes. A tone starts when the one before it ends, or at once after silence, and queuing a third
// waits until the first is within its last timer period.
double to_ms(Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

TEST(ToneDuration, TimerPeriodMatchesTheSpeakerTimer) {
    // The constant is held in whole nanoseconds, so half a nanosecond is the most that rounding to
    // the nearest may cost.
    EXPECT_NEAR(static_cast<double>(console::timer_period.count()), console::timer_period_s * 1e9,
                0.5);
}

TEST(ToneDuration, Lengths) {
    struct Case {
        double length;
        long long periods; // u + floor(u / 2), u = round(length * 22)
        double ms;
    };
    // For length 0.5, u is 11 and the tone lasts 11 + 5 = 16 periods, about 27.5 ms. 0.52 gives
    // 11.44, which rounds to the same 11, while 0.55 gives 12 and so 18 periods. Zero and negative
    // lengths give no time at all.
    const Case cases[] = {
        {0.5, 16, 27.5},
        {2.0, 66, 113.3},
        {3.0, 99, 169.9},
        {5.0, 165, 283.2},
        {1.0, 33, 56.6},
        {0.0, 0, 0.0},
        {-3.0, 0, 0.0},
        {0.52, 16, 27.5},
        {0.55, 18, 30.9}, // u = round(12.1) =
                          // 12
        {0.1, 3, 5.15},   // u = round(2.2) = 2
    };
    for (const auto& c : cases) {
        const Duration d = tone_duration(c.length);
        EXPECT_NEAR(to_ms(d), c.ms, 0.05) << "length " << c.length;
        // Computed from the unrounded period. Multiplying the rounded one by up to 165 periods
        // would multiply its rounding error too and could miss the 1 ns tolerance.
        const double exact_ns = static_cast<double>(c.periods) * console::timer_period_s * 1e9;
        EXPECT_NEAR(static_cast<double>(d.count()), exact_ns, 1.0) << "length " << c.length;
    }
}

TEST(ToneDuration, NonFiniteAndHugeLengthsStayBounded) {
    // NaN and huge values need handling before any conversion to an integer, which C++ leaves
    // undefined for values out of range. Lengths are capped so that 1e300 lasts as long as 65535.
    EXPECT_EQ(tone_duration(std::nan("")), Duration::zero());
    EXPECT_GT(tone_duration(1e300), Duration::zero());
    EXPECT_EQ(tone_duration(1e300), tone_duration(65535.0));
}

class ToneQueueTest : public ::testing::Test {
  protected:
    FakeClock clock;
    RecordingSink sink;
    // Must stay below the clock and the sink: members are built in the order of declaration, and
    // the queue is built from both.
    ToneQueue queue{clock, sink};
};

TEST_F(ToneQueueTest, FrequencyIsClamped) {
    const std::pair<int, int> cases[] = {
        {0, 37}, {36, 37}, {37, 37}, {1000, 1000}, {32767, 32767}, {32768, 32767}, {-5, 37},
    };
    for (const auto& [asked, played] : cases) {
        // Empties the queue, so that no pass has to wait for the tones of earlier ones.
        queue.stop();
        queue.play_tone(asked, 0.5);
        EXPECT_EQ(sink.tones().back().freq_hz, played) << "asked for " << asked << " Hz";
    }
}

// Results display without a bad ESN: 1000 Hz then 2000 Hz, and the rows are printed as the
// first tone begins.
TEST_F(ToneQueueTest, SecondToneQueuesAtOnce) {
    queue.play_tone(1000, 2);
    EXPECT_EQ(clock.now(), Duration::zero());
    queue.play_tone(2000, 3);
    EXPECT_EQ(clock.now(), Duration::zero()) << "returned without waiting";
    ASSERT_EQ(sink.tones().size(), 2U);
    EXPECT_EQ(sink.tones()[0], (Tone{1000, Duration::zero(), tone_duration(2)}));
    EXPECT_EQ(sink.tones()[1], (Tone{2000, tone_duration(2), tone_duration(3)}));
}

// Results display with a bad ESN: the third tone waits for the low tone, and the rows are
// printed as it ends.
TEST_F(ToneQueueTest, ThirdToneWaitsForTheFirstToEnd) {
    queue.play_tone(100, 5);
    queue.play_tone(1000, 2);
    EXPECT_EQ(clock.now(), Duration::zero());
    queue.play_tone(2000, 3);
    const Duration first_end = tone_duration(5);
    // The wait ends one period before the 100 Hz tone does, at about 283.2 - 1.7 = 281.5 ms. The
    // third tone's start is unaffected: it follows the second, at about 283.2 + 113.3 = 396.5 ms.
    EXPECT_EQ(clock.now(), first_end - console::timer_period)
        << "waited until the 100 Hz tone was in its last timer period: " << to_ms(clock.now())
        << " ms";
    ASSERT_EQ(sink.tones().size(), 3U);
    EXPECT_EQ(sink.tones()[1].start, first_end);
    EXPECT_EQ(sink.tones()[2].start, first_end + tone_duration(2));
}

TEST_F(ToneQueueTest, ToneWithinItsLastPeriodCountsAsFinished) {
    queue.play_tone(100, 5);
    queue.play_tone(1000, 2);
    // One nanosecond too early: the first tone still has more than a period left.
    clock.advance(tone_duration(5) - console::timer_period - Duration{1});
    const Duration before = clock.now();
    queue.play_tone(2000, 3);
    // One nanosecond brings the first tone to exactly one period left, which already counts as
    // finished, so the limit itself belongs to the finished side.
    EXPECT_EQ(clock.now() - before, Duration{1});
}

TEST_F(ToneQueueTest, TonesFollowOneAnotherAndNeverMoreThanTwoAreBusy) {
    const double lengths[] = {0.5, 2, 3, 5, 0.5, 0.5, 1, 4, 2, 0.5};
    for (const double length : lengths) {
        queue.play_tone(440, length);
        int busy = 0;
        for (const Tone& t : queue.pending()) {
            // The same measure as the queue's own: a tone with one period or less to go no longer
            // counts, so pending may hold more than two tones without breaking the rule.
            if (t.end() - clock.now() > console::timer_period) {
                ++busy;
            }
        }
        EXPECT_LE(busy, 2) << "after queuing a tone of length " << length;
    }
    ASSERT_EQ(sink.tones().size(), std::size(lengths));
    EXPECT_EQ(sink.tones()[0].start, Duration::zero());
    for (std::size_t i = 1; i < sink.tones().size(); ++i) {
        // No gaps and no overlaps: the next tone is always queued before the last one ends, so the
        // early return from a wait is never heard.
        EXPECT_EQ(sink.tones()[i].start, sink.tones()[i - 1].end()) << "tone " << i;
        EXPECT_EQ(sink.tones()[i].length, tone_duration(lengths[i])) << "tone " << i;
    }
    // This test never advances the clock itself, so time slept and time passed must agree.
    EXPECT_EQ(clock.slept(), clock.now()) << "all the time passed in the queue's waits";
}

TEST_F(ToneQueueTest, ToneAfterSilenceStartsNow) {
    queue.play_tone(440, 0.5);
    clock.advance(milliseconds(1000));
    queue.play_tone(880, 0.5);
    EXPECT_EQ(sink.tones().back().start, milliseconds(1000));
    // The first tone ended at about 27.5 ms and has been dropped from the list, not merely passed
    // over.
    EXPECT_EQ(queue.pending().size(), 1U);
}

TEST_F(ToneQueueTest, ToneQueuedWhileOneSoundsStartsWhenItEnds) {
    queue.play_tone(440, 2);
    clock.advance(milliseconds(50));
    queue.play_tone(880, 0.5);
    EXPECT_EQ(sink.tones().back().start, tone_duration(2));
}

TEST_F(ToneQueueTest, StopDropsEveryToneAndSilencesTheSink) {
    queue.play_tone(100, 5);
    queue.play_tone(200, 5);
    clock.advance(milliseconds(10));
    queue.stop();
    EXPECT_EQ(sink.stops(), 1);
    EXPECT_TRUE(queue.pending().empty());
    EXPECT_EQ(queue.idle_at(), clock.now());
    queue.play_tone(300, 5);
    queue.play_tone(400, 5);
    // The clock stands at 10 ms, so the 300 Hz tone starts there and this one about 283.2 ms
    // later. Had the stopped tones still counted, the start would be later and the queue would
    // have slept.
    EXPECT_EQ(sink.tones().back().start, clock.now() + tone_duration(5))
        << "queued behind the new tone only";
    EXPECT_EQ(clock.slept(), Duration::zero());
}

// A tone without length has no time left when it is queued, so it never counts as busy, yet the
// sink still receives all five.
TEST_F(ToneQueueTest, ZeroLengthTonesNeverWait) {
    for (int i = 0; i < 5; ++i) {
        queue.play_tone(440, 0);
    }
    EXPECT_EQ(clock.now(), Duration::zero());
    EXPECT_EQ(sink.tones().size(), 5U);
}

TEST(FakeClockTest, SleepAdvancesAndIgnoresNegative) {
    FakeClock clock;
    clock.sleep_for(milliseconds(5));
    clock.sleep_for(milliseconds(-5));
    clock.advance(milliseconds(2));
    // 5 ms slept and 2 ms advanced make 7; the negative sleep adds nothing. Only sleeping counts
    // as slept, which is what lets the queue tests tell its waits from their own advances.
    EXPECT_EQ(clock.now(), milliseconds(7));
    EXPECT_EQ(clock.slept(), milliseconds(5));
}

} // namespace
