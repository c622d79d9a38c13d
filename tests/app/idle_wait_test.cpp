// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The entry loop on a console that waits as the terminal and the window do (PollSchedule::poll:
// one blocking call up to the message line's next step), with a fake clock: the blocking call
// moves the clock to the next key or to its deadline, so nothing sleeps. The message line keeps
// its exact pace, keys are answered when they come, and an idle program wakes once a step.

#include "app/form.hpp"
#include "console/detail/model_console.hpp"
#include "console/detail/poll_schedule.hpp"

#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace app {
namespace {

using console::Duration;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Parts {
    explicit Parts(Duration start) { clock.advance(start); }
    console::FakeClock clock;
    console::SilentSink sink;
};

class WaitingConsole final : private Parts, public console::ModelConsole {
  public:
    struct Key {
        Duration at;
        std::string key;
    };

    // The clock, and with it the poll schedule, starts at start.
    WaitingConsole(Duration start, std::deque<Key> keys)
        : Parts(start), ModelConsole(clock, sink), keys_(std::move(keys)) {}

    console::Poll poll_key(int max_polls) override {
        const auto read = [&] {
            std::string key;
            if (!keys_.empty() && keys_.front().at <= clock.now()) {
                key = keys_.front().key;
                keys_.pop_front();
                answered.push_back(clock.now());
            }
            return key;
        };
        const auto wait = [&](Duration time_left) {
            ++waits;
            Duration until = clock.now() + time_left;
            if (!keys_.empty() && keys_.front().at < until) {
                until = keys_.front().at; // the key wakes the wait
            }
            clock.advance(until - clock.now());
        };
        return schedule_.poll(max_polls, read, wait);
    }
    void copy_to_clipboard(std::string_view /*text*/) override {}
    [[nodiscard]] std::string paste_from_clipboard() override { return {}; }

    console::FakeClock& fake_clock() { return clock; }
    int waits = 0;
    std::vector<Duration> answered;      // when each key was read
    std::vector<Duration> message_steps; // when the message line changed

  protected:
    void screen_changed() override {
        const std::string line = screen_text({23, 1}, 80);
        if (line != message_line_) {
            message_line_ = line;
            message_steps.push_back(clock.now());
        }
    }

  private:
    console::PollSchedule schedule_{clock};
    std::deque<Key> keys_;
    std::string message_line_ = std::string(80, '\0');
};

TEST(IdleWait, TheMessageLineStepsEveryTwoSecondsExactlyWhateverTheKeys) {
    const Duration start = milliseconds(1000);
    std::deque<WaitingConsole::Key> keys{
        {start + microseconds(500'300), "8"}, // between two milliseconds
        {start + milliseconds(3300), "2"},
        {start + milliseconds(3300) + microseconds(50), "B"}, // before the next millisecond
        {start + milliseconds(5999), "C"},
    };
    WaitingConsole con(start, keys);
    Form form(con, "1.0.0");
    form.start();
    const int waits_at_start = con.waits;
    con.message_steps.clear(); // the form itself
    while (con.fake_clock().now() < start + milliseconds(8000)) {
        ASSERT_TRUE(form.poll_once());
    }

    // Each key read the moment it came (the third one poll after the second).
    ASSERT_EQ(con.answered.size(), 4U);
    EXPECT_EQ(con.answered[0], keys[0].at);
    EXPECT_EQ(con.answered[1], keys[1].at);
    EXPECT_EQ(con.answered[2], keys[2].at);
    EXPECT_EQ(con.answered[3], keys[3].at);
    EXPECT_EQ(form.state().buffer, "82BC");

    // The message line: on every 2000th poll, one a millisecond, however the waits fell.
    const std::vector<Duration> steps{start + milliseconds(2000), start + milliseconds(4000),
                                      start + milliseconds(6000), start + milliseconds(8000)};
    EXPECT_EQ(con.message_steps, steps);
    // A blocking wait per step and one after each key: the program sleeps in between.
    EXPECT_LE(con.waits - waits_at_start, 4 + 4 + 1);
}

TEST(IdleWait, AnIdleProgramWaitsOnceAStepForTwoThousandPolls) {
    WaitingConsole con(Duration::zero(), {});
    Form form(con, "1.0.0");
    form.start();
    for (int step = 1; step <= 3; ++step) {
        const int waits_before = con.waits;
        ASSERT_TRUE(form.poll_once());
        EXPECT_EQ(con.waits - waits_before, 1) << "step " << step;
        EXPECT_EQ(con.fake_clock().now(), milliseconds(2000 * step)) << "step " << step;
        EXPECT_EQ(form.state().poll_counter, 0) << "the ticker fired on the 2000th poll";
    }
    EXPECT_EQ(con.fake_clock().slept(), Duration::zero())
        << "the waits moved the clock, nothing slept";
}

} // namespace
} // namespace app
