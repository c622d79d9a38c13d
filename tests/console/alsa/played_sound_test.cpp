// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// What the resting devices really play, measured on what came out of them: the sound server's
// stream on the private server's pipe sink, and the ALSA PCM on a recording PCM that plays in
// real time as a card does and discards what a stop leaves unplayed (recording_pcm.cpp). The
// square wave's two levels are a quarter of full scale, every tone lasts its exact count of
// samples, a tone queued at an edge of a run sounds whole and in order, and once all is played
// the device rests: the PCM stopped with nothing left to play, the stream corked.

#include "console/alsa/alsa_sound.hpp"
#include "console/alsa/kept_tones.hpp"
#include "console/alsa/resting_device_fixture.hpp"
#include "console/detail/square_wave.hpp"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using console::RestingDevice;
using console::tone_duration;
using console::ToneQueue;
using console::testing::describe;
using console::testing::find_tones;
using console::testing::KeptTones;
using console::testing::MeasuredTone;
using console::testing::wait_until;
using std::chrono::milliseconds;
using Edge = RestingDevice::Edge;

constexpr int rate = console::testing::device_rate;
// A quarter of full scale, the figure itself rather than the devices' constant.
constexpr int level = 8192;

// A time on the queue's clock in samples, rounded to the nearest.
std::int64_t samples_in(console::Duration d) {
    return (d.count() * rate + 500'000'000) / 1'000'000'000;
}

// How many samples a tone of the given length lasts.
std::int64_t samples_of(double length) {
    return samples_in(tone_duration(length));
}

// Every sample is silence or one of the two levels, and both levels occur.
std::string wrong_levels(const std::vector<std::int16_t>& samples) {
    std::ostringstream out;
    bool high = false;
    bool low = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        high = high || samples[i] == level;
        low = low || samples[i] == -level;
        if (samples[i] != 0 && samples[i] != level && samples[i] != -level) {
            out << "sample " << i << " is " << samples[i] << "\n";
            return out.str();
        }
    }
    if (!high || !low) {
        out << "no sample at +" << level << (high ? "" : " (none high)")
            << (low ? "" : " (none low)");
    }
    return out.str();
}

// The fixture, with what was played measured.
template <typename Kind>
class PlayedSound : public console::testing::RestingDeviceTest<Kind> {
  protected:
    // The tones played since `skip` were found, once there are `count` of them.
    std::vector<MeasuredTone> tones_after(std::size_t skip, std::size_t count, std::string& all) {
        const auto samples = this->kind_->played(skip + count);
        auto found = find_tones(samples, rate);
        all = describe(found, rate) + wrong_levels(samples);
        EXPECT_EQ(wrong_levels(samples), "");
        found.erase(found.begin(),
                    found.begin() + static_cast<std::ptrdiff_t>(std::min(skip, found.size())));
        return found;
    }
};

using Kinds = ::testing::Types<console::testing::ServerStream, console::testing::AlsaRecording>;
TYPED_TEST_SUITE(PlayedSound, Kinds, console::testing::KindNames);

// A run of tones of several lengths and pitches, then a run of one tone shorter than a period,
// which the PCM starts, and must play out, with its first write.
TYPED_TEST(PlayedSound, PlaysBothLevelsAtAQuarterOfFullScaleAndEveryToneToTheSample) {
    auto& sound = *this->sound_;
    KeptTones kept{sound};
    ToneQueue queue{sound, kept};
    const struct {
        int freq_hz;
        double length;
    } run[] = {{875, 0.5}, {1750, 0.5}, {100, 5}, {1000, 2}, {2000, 3}};
    for (const auto& tone : run) {
        queue.play_tone(tone.freq_hz, tone.length);
    }
    this->expect_resting();
    queue.play_tone(3000, 0.05);
    EXPECT_EQ(sound.runs(), 2);
    this->expect_resting();

    std::string all;
    const auto found = this->tones_after(0, std::size(run) + 1, all);
    ASSERT_EQ(found.size(), std::size(run) + 1) << all;
    for (std::size_t i = 0; i < std::size(run); ++i) {
        EXPECT_NEAR(found[i].freq_hz, run[i].freq_hz, 0.01 * run[i].freq_hz) << i << "\n" << all;
        EXPECT_EQ(found[i].length, samples_of(run[i].length)) << i << "\n" << all;
        if (i > 0) {
            // Back to back as the queue put them; a test thread held up for longer than the
            // tones ahead (a loaded machine) has the queue leave a gap, which must then be kept.
            // Held up so long that the tone reached the device within a buffer and a period of
            // its start, the device may have written that start already, as the silence that
            // fills the last period of the tone before: the tone then follows that period.
            const std::int64_t end = found[i - 1].start + found[i - 1].length;
            const auto ahead =
                milliseconds(console::AlsaSound::buffer_ms + console::AlsaSound::period_ms);
            const std::int64_t moved =
                kept.handed[i] > kept.tones[i].start - ahead ? this->kind_->period() - 1 : 0;
            const std::int64_t gap =
                kept.tones[i].start == kept.tones[i - 1].end()
                    ? 0
                    : samples_in(kept.tones[i].start - kept.tones[i - 1].end());
            const std::int64_t slack = gap == 0 ? 0 : 1;
            EXPECT_GE(found[i].start - end, gap - slack) << i << "\n" << all;
            EXPECT_LE(found[i].start - end, std::max(gap + slack, moved)) << i << "\n" << all;
        }
    }
    EXPECT_NEAR(found.back().freq_hz, 3000, 30) << all;
    EXPECT_EQ(found.back().length, samples_of(0.05)) << all;
}

// A tone, then a short one queued from the device's own thread the moment the device reaches
// the edge: right after the last period is written, while it plays out, when the server's reply
// to the drain comes, and once it has stopped. Short, so that it is written all at once.
TYPED_TEST(PlayedSound, AToneQueuedAtAnEdgeOfTheRunSoundsWholeAndInOrder) {
    auto& sound = *this->sound_;
    std::vector<Edge> edges{Edge::written, Edge::draining, Edge::rested};
    if (TypeParam::has_server) {
        edges.push_back(Edge::replied);
    }
    std::size_t tones_before = 0;
    for (const Edge edge : edges) {
        SCOPED_TRACE("edge " + std::to_string(static_cast<int>(edge)));
        KeptTones kept{sound};
        ToneQueue queue{sound, kept};
        std::atomic<bool> fired{false};
        sound.watch_edges([&](Edge reached) {
            if (reached == edge && !fired.exchange(true)) {
                queue.play_tone(2000, 0.1);
            }
        });
        const int runs_before = sound.runs();
        queue.play_tone(1000, 2);
        EXPECT_TRUE(wait_until([&] { return fired.load(); })) << "the edge was never reached";
        this->expect_resting();
        sound.watch_edges(nullptr);
        EXPECT_EQ(sound.runs() - runs_before, edge == Edge::rested ? 2 : 1);

        std::string all;
        const auto found = this->tones_after(tones_before, 2, all);
        ASSERT_EQ(found.size(), 2U) << all;
        tones_before += 2;
        const MeasuredTone& first = found[0];
        const MeasuredTone& second = found[1];
        EXPECT_NEAR(first.freq_hz, 1000, 10) << all;
        EXPECT_NEAR(second.freq_hz, 2000, 20) << all;
        EXPECT_EQ(first.length, samples_of(2)) << all;
        EXPECT_EQ(second.length, samples_of(0.1)) << all;
        ASSERT_EQ(kept.tones.size(), 2U);
        if (edge == Edge::written || edge == Edge::draining) {
            // Still in the run: never within what was written already (the PCM's whole
            // periods), and never later than the queue has it. The run's start is mapped a
            // moment after the first tone was queued, which can only bring the second nearer.
            const std::int64_t period = this->kind_->period();
            ASSERT_GT(period, 0);
            const std::int64_t written = (first.length + period - 1) / period * period;
            const std::int64_t spacing = samples_in(kept.tones[1].start - kept.tones[0].start);
            const std::int64_t offset = second.start - first.start;
            const std::string queued = "queued " + std::to_string(spacing) + " samples after\n";
            EXPECT_GE(offset, written) << queued << all;
            EXPECT_LE(offset, std::max(spacing, written) + 1) << queued << all;
            if (kept.tones[1].start == kept.tones[0].end()) {
                EXPECT_EQ(offset, written) << "queued to follow on directly\n" << all;
            }
        } else {
            EXPECT_GE(second.start, first.start + first.length) << all;
        }
    }
}

} // namespace
