// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The sound devices that rest while nothing sounds, the sound server's stream and the ALSA PCM,
// on a private PulseAudio whose sink writes what it plays into a pipe (the PCM through ALSA's
// pulse plugin): the tones of one run follow each other to the sample, the device rests once it
// has played everything and starts again with the next tone, stop cuts a tone, and a device that
// goes away leaves the queue's timing as it was, silently.

#include "console/alsa/kept_tones.hpp"
#include "console/alsa/resting_device_fixture.hpp"
#include "console/detail/square_wave.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using console::Duration;
using console::SquareWaveSynth;
using console::tone_duration;
using console::ToneQueue;
using console::testing::AlsaPcm;
using console::testing::describe;
using console::testing::ServerStream;
using std::chrono::milliseconds;

constexpr int rate = console::testing::device_rate;
constexpr auto wait_limit = console::testing::device_wait_limit;

template <typename Kind>
using RestingSound = console::testing::RestingDeviceTest<Kind>;

using Kinds = ::testing::Types<ServerStream, AlsaPcm>;
TYPED_TEST_SUITE(RestingSound, Kinds, console::testing::KindNames);

TYPED_TEST(RestingSound, SoundsEachRunBackToBackAndRestsOnceItHasPlayed) {
    auto& sound = *this->sound_;
    console::testing::KeptTones kept{sound};
    ToneQueue queue{sound, kept};
    EXPECT_FALSE(sound.playing()) << "the device opens at rest";
    queue.play_tone(875, 0.5);
    queue.play_tone(1750, 0.5);
    queue.play_tone(100, 5);
    queue.play_tone(1000, 2);
    const Duration last_end = queue.idle_at();
    ASSERT_TRUE(this->wait_resting()) << "the device still plays long after its last tone";
    EXPECT_GE(sound.now(), last_end) << "at rest before the last tone had sounded";
    EXPECT_EQ(sound.runs(), 1);

    sound.sleep_for(milliseconds(200));
    queue.play_tone(2000, 3);
    EXPECT_EQ(sound.runs(), 2);
    ASSERT_TRUE(this->wait_resting());

    const auto found = this->kind_->server().wait_for_tones(5, wait_limit);
    const std::string all = describe(found, rate);
    const struct {
        int freq_hz;
        double length;
    } expected[] = {{875, 0.5}, {1750, 0.5}, {100, 5}, {1000, 2}, {2000, 3}};
    ASSERT_EQ(found.size(), std::size(expected)) << all;
    const SquareWaveSynth samples_of{rate, 1};
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].freq_hz, expected[i].freq_hz, 0.01 * expected[i].freq_hz)
            << "tone " << i << "\n"
            << all;
        EXPECT_NEAR(static_cast<double>(found[i].length),
                    static_cast<double>(samples_of.to_samples(tone_duration(expected[i].length))),
                    1.0)
            << "tone " << i << "\n"
            << all;
    }
    // Back to back where the queue put them so; a test thread held up past the tones ahead (a
    // loaded machine) makes the queue leave a gap, and then only order is asked for.
    for (std::size_t i = 1; i < 4; ++i) {
        const std::int64_t end = found[i - 1].start + found[i - 1].length;
        if (kept.tones[i].start == kept.tones[i - 1].end()) {
            EXPECT_EQ(found[i].start, end) << "tone " << i << "\n" << all;
        } else {
            EXPECT_GT(found[i].start, end) << "tone " << i << "\n" << all;
        }
    }
    // The second run starts afresh, after the pause between the runs (less what the two runs'
    // starts may differ by in latency).
    EXPECT_GE(found[4].start - (found[3].start + found[3].length),
              samples_of.to_samples(milliseconds(100)))
        << all;
}

TYPED_TEST(RestingSound, StopCutsTheToneAndTheNextToneStartsARun) {
    auto& sound = *this->sound_;
    ToneQueue queue{sound, sound};
    queue.play_tone(100, 50); // 2.8 s
    sound.sleep_for(milliseconds(100));
    queue.stop();
    ASSERT_TRUE(this->wait_resting());
    const auto found = this->kind_->server().wait_for_tones(1, wait_limit);
    ASSERT_EQ(found.size(), 1U) << describe(found, rate);
    EXPECT_NEAR(found[0].freq_hz, 100, 1);
    EXPECT_LT(found[0].length, rate) << "the tone sounded on for a second after it was stopped";

    queue.play_tone(875, 0.5);
    EXPECT_EQ(sound.runs(), 2) << "a tone after stop starts a run of its own";
    ASSERT_TRUE(this->wait_resting());
    const auto after = this->kind_->server().wait_for_tones(2, wait_limit);
    ASSERT_EQ(after.size(), 2U) << describe(after, rate);
    EXPECT_NEAR(after[1].freq_hz, 875, 9);
}

// As when a server goes away or a device is unplugged: nothing hangs, nothing plays, and the
// queue keeps its time.
TYPED_TEST(RestingSound, DeviceThatGoesAwayMidRunLeavesTheTimingSilently) {
    auto& sound = *this->sound_;
    ToneQueue queue{sound, sound};
    queue.play_tone(100, 50); // 2.8 s
    sound.sleep_for(milliseconds(100));
    this->kind_->server().stop();
    ASSERT_TRUE(this->wait_resting()) << "the device still counts as playing with its server gone";
    queue.stop();
    queue.play_tone(875, 0.5);
    queue.play_tone(1750, 0.5);
    queue.play_tone(100, 5); // waits on the steady clock, as with a device
    const auto pending = queue.pending();
    ASSERT_GE(pending.size(), 2U);
    EXPECT_EQ(pending.back().length, tone_duration(5));
    EXPECT_EQ(pending.back().start, pending[pending.size() - 2].end());
    EXPECT_FALSE(sound.playing());
}

} // namespace
