// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The sound backend: the square-wave renderer on its own, then the real SDL device through SDL's
// disk driver, which writes every sample the device takes into a file.

#include "console/sdl/sdl_audio.hpp"
#include "console/sdl_tone_analysis.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using console::Duration;
using console::FakeClock;
using console::SdlAudio;
using console::SquareWaveSynth;
using console::Tone;
using console::tone_duration;
using console::ToneQueue;
using console::testing::describe;
using console::testing::find_tones;
using console::testing::MeasuredTone;
using console::testing::read_samples;
using std::chrono::milliseconds;
using test_support::TempDir;

constexpr int rate = SdlAudio::rate_hz;

struct QueuedTone {
    int freq_hz;
    double length; // in the PC's units
};

// Hands the queue's tones to a renderer, as SdlAudio does.
class SynthSink final : public console::AudioSink {
  public:
    explicit SynthSink(SquareWaveSynth& synth) : synth_(synth) {}
    void tone_queued(const Tone& tone) override { synth_.add(tone); }
    void stop() override { synth_.clear(); }

  private:
    SquareWaveSynth& synth_;
};

std::vector<std::int16_t> render(SquareWaveSynth& synth, std::int64_t count) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    synth.render(out);
    return out;
}

// Checks measured tones against the expected pitches and lengths: pitch within 1 %, length
// within max_error samples.
void expect_tones(const std::vector<MeasuredTone>& found, const std::vector<QueuedTone>& expected,
                  std::int64_t max_error, const std::string& context) {
    ASSERT_EQ(found.size(), expected.size()) << context << "found:\n" << describe(found, rate);
    const SquareWaveSynth samples{rate, 1};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(context + "tone " + std::to_string(i) + " of " +
                     std::to_string(expected[i].freq_hz) + " Hz; found:\n" + describe(found, rate));
        EXPECT_NEAR(found[i].freq_hz, expected[i].freq_hz, 0.01 * expected[i].freq_hz);
        EXPECT_NEAR(static_cast<double>(found[i].length),
                    static_cast<double>(samples.to_samples(tone_duration(expected[i].length))),
                    static_cast<double>(max_error));
    }
}

TEST(SquareWaveSynth, RendersQueuedTonesBackToBackAtTheirPitchAndLength) {
    struct Case {
        const char* name;
        std::vector<QueuedTone> tones;
    };
    const Case cases[] = {
        {"a key tone", {{875, 0.5}}},
        {"a completed entry", {{1750, 0.5}, {1000, 2}, {2000, 3}}},
        {"a bad entry", {{1750, 0.5}, {100, 5}, {1000, 2}, {2000, 3}}},
        {"lowest, highest digit", {{37, 2}, {1575, 0.5}, {175, 0.5}}},
        {"high pitches", {{9000, 0.5}, {4000, 1}, {12000, 0.5}}},
    };
    for (const Case& c : cases) {
        SquareWaveSynth synth{rate, SdlAudio::amplitude};
        SynthSink sink{synth};
        FakeClock clock;
        ToneQueue queue{clock, sink};
        Duration total{};
        for (const QueuedTone& t : c.tones) {
            queue.play_tone(t.freq_hz, t.length);
            total += tone_duration(t.length);
        }
        // The queue slept on the fake clock while the renderer had rendered nothing yet: the
        // tones keep the times the queue gave them.
        const auto samples = render(synth, synth.to_samples(total) + rate / 10);
        const auto found = find_tones(samples, rate);
        expect_tones(found, c.tones, 1, std::string(c.name) + ": ");
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().start, 0) << c.name;
        for (std::size_t i = 1; i < found.size(); ++i) {
            EXPECT_EQ(found[i].start, found[i - 1].start + found[i - 1].length)
                << c.name << ": tone " << i << " does not follow on directly";
        }
    }
}

TEST(SquareWaveSynth, PlacesEachToneAtItsStartSample) {
    // A first tone of 1000 samples at 0; then a second tone is asked for at `requested`, after
    // `rendered` samples have gone out.
    struct Case {
        const char* name;
        std::int64_t requested;
        std::int64_t rendered;
        std::int64_t expected_start;
    };
    const Case cases[] = {
        {"directly after", 1000, 0, 1000},  {"a sample late", 1001, 0, 1000},
        {"a sample early", 999, 0, 1000},   {"after a gap", 1480, 0, 1480},
        {"already past", 1500, 1800, 1800}, {"while idle, at once", 3000, 3000, 3000},
    };
    for (const Case& c : cases) {
        SquareWaveSynth synth{rate, SdlAudio::amplitude};
        synth.add({500, Duration{}, synth.to_duration(1000)});
        auto samples = render(synth, c.rendered);
        synth.add({2000, synth.to_duration(c.requested), synth.to_duration(960)});
        const auto rest = render(synth, 6000 - c.rendered);
        samples.insert(samples.end(), rest.begin(), rest.end());
        const auto found = find_tones(samples, rate);
        ASSERT_EQ(found.size(), 2U) << c.name << ":\n" << describe(found, rate);
        EXPECT_EQ(found[1].start, c.expected_start) << c.name;
        EXPECT_EQ(found[1].length, 960) << c.name;
        EXPECT_NEAR(found[1].freq_hz, 2000, 20) << c.name;
    }
}

TEST(SquareWaveSynth, ClearSilencesFromTheNextSample) {
    SquareWaveSynth synth{rate, SdlAudio::amplitude};
    synth.add({440, Duration{}, milliseconds(500)});
    synth.add({880, milliseconds(500), milliseconds(500)});
    const auto before = render(synth, 1000);
    EXPECT_NE(before.back(), 0);
    synth.clear();
    const auto after = render(synth, rate);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), rate) << "a tone sounded after clear";

    // Time went on while silent: a new tone starts where the renderer is, not where the
    // dropped ones would have ended.
    synth.add({1000, synth.to_duration(synth.position()), milliseconds(100)});
    const auto found = find_tones(render(synth, rate / 5), rate);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].start, 0);
    EXPECT_EQ(found[0].length, rate / 10);
}

TEST(SquareWaveSynth, ToneAboveHalfTheRateKeepsItsTimeInSilence) {
    SquareWaveSynth synth{rate, SdlAudio::amplitude};
    synth.add({30000, Duration{}, milliseconds(50)});
    synth.add({1000, milliseconds(50), milliseconds(50)});
    const auto samples = render(synth, rate / 5);
    const auto found = find_tones(samples, rate);
    ASSERT_EQ(found.size(), 1U) << describe(found, rate);
    EXPECT_EQ(found[0].start, rate / 20);
    EXPECT_NEAR(found[0].freq_hz, 1000, 10);
}

TEST(SquareWaveSynth, ConvertsLongTimesWithoutOverflow) {
    const SquareWaveSynth synth{rate, 1};
    const struct {
        Duration d;
        std::int64_t samples;
    } cases[] = {
        {Duration{0}, 0},
        {Duration{10'416}, 0},                                    // under half a sample
        {Duration{10'417}, 1},                                    // over half a sample
        {std::chrono::hours(24 * 365), 24LL * 365 * 3600 * rate}, // a year
        {Duration{-5}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(synth.to_samples(c.d), c.samples) << c.d.count() << " ns";
    }
    const std::int64_t year = 24LL * 365 * 3600 * rate;
    EXPECT_EQ(synth.to_duration(year), std::chrono::hours(24 * 365));
    EXPECT_EQ(synth.to_samples(synth.to_duration(year + 1)), year + 1);
}

// Runs SDL's disk driver, which writes what the device takes into a file in real time, for one
// test; the variables are read when the audio subsystem starts.
class DiskAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        audio_ = console::open_sdl_audio();
        ASSERT_NE(audio_, nullptr) << "SDL's disk audio driver did not open";
    }
    void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }

    // Closes the device, so that the file is complete, and reads it.
    std::vector<std::int16_t> close_and_read() {
        audio_.reset();
        return read_samples(file_);
    }

    TempDir dir_;
    std::filesystem::path file_ = dir_ / "audio.raw";
    std::unique_ptr<SdlAudio> audio_;
};

TEST_F(DiskAudio, DeviceSoundsTheQueueInOrderWithExactLengths) {
    ToneQueue queue{*audio_, *audio_};
    audio_->sleep_for(milliseconds(30)); // the device is idle and its clock runs
    queue.play_tone(875, 0.5);
    const Tone first = queue.pending().back();
    audio_->sleep_for(milliseconds(80));
    queue.play_tone(1750, 0.5);
    const Tone second = queue.pending().back();
    queue.play_tone(100, 5);
    queue.play_tone(1000, 2);
    queue.play_tone(2000, 3);
    audio_->sleep_for(queue.idle_at() - audio_->now() + milliseconds(30));

    const auto samples = close_and_read();
    const auto found = find_tones(samples, rate);
    expect_tones(found, {{875, 0.5}, {1750, 0.5}, {100, 5}, {1000, 2}, {2000, 3}}, 1, "");
    ASSERT_EQ(found.size(), 5U);
    // The file holds every sample the clock counted, so a tone queued while idle starts at the
    // sample that now() was when it was queued, or, when the device took its next buffer between
    // that reading and the queuing, right after that buffer.
    const SquareWaveSynth samples_of{rate, 1};
    for (const auto& [tone, at] : {std::pair{first, found[0].start}, {second, found[1].start}}) {
        const std::int64_t asked = samples_of.to_samples(tone.start);
        EXPECT_GE(at, asked) << tone.freq_hz << " Hz";
        EXPECT_LE(at, asked + SdlAudio::buffer_samples) << tone.freq_hz << " Hz";
    }
    EXPECT_GE(found[0].start, samples_of.to_samples(milliseconds(30)));
    // On the device's clock: sleep_for ends no earlier than asked, and later on a loaded machine.
    EXPECT_GE(second.start - first.start, milliseconds(80))
        << "the second key tone was queued 80 ms after the first on the device clock";
    for (std::size_t i = 2; i < found.size(); ++i) {
        EXPECT_EQ(found[i].start, found[i - 1].start + found[i - 1].length) << "tone " << i;
    }
}

// The device's clock is the samples it has taken, which it takes no faster than it plays them.
// Only lower bounds hold: a loaded machine may hold the thread up for any time after the device
// has reached the time asked for.
TEST_F(DiskAudio, ClockRunsInRealTimeWhileSilent) {
    const auto wall_start = std::chrono::steady_clock::now();
    const Duration device_start = audio_->now();
    audio_->sleep_for(milliseconds(300));
    const Duration device_elapsed = audio_->now() - device_start;
    const auto wall_elapsed = std::chrono::steady_clock::now() - wall_start;
    EXPECT_GE(device_elapsed, milliseconds(300));
    EXPECT_GE(wall_elapsed, milliseconds(300) -
                                2 * SquareWaveSynth(rate, 1).to_duration(SdlAudio::buffer_samples))
        << "300 ms of the device's clock passed in less real time";
    const auto samples = close_and_read();
    EXPECT_GE(samples.size(), static_cast<std::size_t>(rate * 3 / 10));
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0),
              static_cast<std::ptrdiff_t>(samples.size()));
}

TEST_F(DiskAudio, StopCutsTheSoundingToneAndDropsTheQueued) {
    ToneQueue queue{*audio_, *audio_};
    queue.play_tone(100, 5);
    const Tone low = queue.pending().front();
    queue.play_tone(1000, 5);
    audio_->sleep_for(milliseconds(60));
    const Duration before_stop = audio_->now();
    queue.stop();
    const Duration after_stop = audio_->now();
    audio_->sleep_for(milliseconds(400));
    const auto found = find_tones(close_and_read(), rate);
    ASSERT_EQ(found.size(), 1U) << describe(found, rate);
    EXPECT_NEAR(found[0].freq_hz, 100, 1);
    // Cut where the device's clock stood when it was stopped: 60 ms or more after the tone was
    // queued (more on a loaded machine), give or take the buffer the clock moves by.
    const SquareWaveSynth samples_of{rate, 1};
    EXPECT_GE(before_stop - low.start, milliseconds(60));
    EXPECT_GE(found[0].length,
              samples_of.to_samples(before_stop - low.start) - SdlAudio::buffer_samples - 1);
    EXPECT_LE(found[0].length,
              samples_of.to_samples(after_stop - low.start) + SdlAudio::buffer_samples + 1);
}

// What a program without a sound device shows on standard error while trying to open one.
std::string stderr_while_opening(bool& opened) {
    std::fflush(stderr);
    char name[] = "/tmp/parvonite-stderr-XXXXXX";
    const int fd = ::mkstemp(name);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    opened = console::open_sdl_audio() != nullptr;
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fd);
    std::ifstream in(name);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(name);
    return text;
}

TEST(SdlAudioOpen, WithoutADeviceGivesNothingAndSaysNothing) {
    struct Case {
        const char* driver;
        bool must_fail;
    };
    // "alsa" fails on a machine without a sound card and opens on one with.
    const Case cases[] = {{"no-such-driver", true}, {"alsa", false}, {"dummy", false}};
    for (const Case& c : cases) {
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        bool opened = true;
        EXPECT_EQ(stderr_while_opening(opened), "") << c.driver;
        if (c.must_fail) {
            EXPECT_FALSE(opened) << c.driver;
        }
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
