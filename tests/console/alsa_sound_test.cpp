// Tones straight through ALSA, on ALSA's pulse plugin to a private PulseAudio whose sink writes
// what it plays into a pipe: the tones of one run follow each other to the sample, the PCM stops
// once it has played everything and starts again with the next tone, stop cuts a tone, and a PCM
// that does not exist gives nothing, quietly.

#include "console/alsa/alsa_sound.hpp"
#include "console/square_wave.hpp"
#include "pulse_server.hpp"
#include "sdl_tone_analysis.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using console::AlsaSound;
using console::Duration;
using console::SquareWaveSynth;
using console::tone_duration;
using console::ToneQueue;
using console::testing::describe;
using console::testing::PulseServer;
using std::chrono::milliseconds;
using test_support::TempDir;

constexpr int rate = AlsaSound::rate_hz;
static_assert(PulseServer::rate_hz == rate, "the sink plays at the PCM's rate: no resampling");
const auto wait_limit = std::chrono::seconds(10);

class AlsaSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<PulseServer>(dir_.path());
        ASSERT_TRUE(server_->ok()) << "the sound server did not start: " << server_->log();
        // ALSA's "pulse" PCM connects wherever libpulse looks first.
        ::setenv("PULSE_SERVER", server_->address().c_str(), 1);
        sound_ = console::open_alsa_sound("pulse");
        ASSERT_NE(sound_, nullptr) << "the pulse plugin's PCM did not open: " << server_->log();
    }
    void TearDown() override {
        sound_.reset();
        server_.reset();
        ::unsetenv("PULSE_SERVER");
    }

    // Waits, bounded, until the PCM has stopped.
    bool wait_stopped() {
        const auto until = std::chrono::steady_clock::now() + wait_limit;
        while (sound_->playing()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return true;
    }

    TempDir dir_;
    std::unique_ptr<PulseServer> server_;
    std::unique_ptr<AlsaSound> sound_;
};

TEST_F(AlsaSoundTest, SoundsEachRunBackToBackAndStopsOnceItHasPlayed) {
    ToneQueue queue{*sound_, *sound_};
    EXPECT_FALSE(sound_->playing()) << "the PCM opens stopped";
    queue.play_tone(875, 0.5);
    queue.play_tone(1750, 0.5);
    queue.play_tone(100, 5);
    queue.play_tone(1000, 2);
    EXPECT_TRUE(sound_->playing());
    const Duration last_end = queue.idle_at();
    ASSERT_TRUE(wait_stopped()) << "the PCM still plays long after its last tone";
    EXPECT_GE(sound_->now(), last_end) << "stopped before the last tone had sounded";
    EXPECT_EQ(sound_->runs(), 1);

    sound_->sleep_for(milliseconds(200));
    queue.play_tone(2000, 3);
    EXPECT_EQ(sound_->runs(), 2);
    ASSERT_TRUE(wait_stopped());

    const auto found = server_->wait_for_tones(5, wait_limit);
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
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(found[i].start, found[i - 1].start + found[i - 1].length) << "tone " << i;
    }
    // The second run starts afresh, after the pause between the runs (less what the two runs'
    // starts may differ by in latency).
    EXPECT_GE(found[4].start - (found[3].start + found[3].length),
              samples_of.to_samples(milliseconds(100)))
        << all;
}

TEST_F(AlsaSoundTest, StopCutsTheToneAndThePcmStops) {
    ToneQueue queue{*sound_, *sound_};
    queue.play_tone(100, 50); // 2.8 s
    sound_->sleep_for(milliseconds(100));
    queue.stop();
    ASSERT_TRUE(wait_stopped());
    const auto found = server_->wait_for_tones(1, wait_limit);
    ASSERT_EQ(found.size(), 1U) << describe(found, rate);
    EXPECT_NEAR(found[0].freq_hz, 100, 1);
    EXPECT_LT(found[0].length, rate) << "the tone sounded on for a second after it was stopped";

    queue.play_tone(875, 0.5);
    EXPECT_EQ(sound_->runs(), 2) << "a tone after stop starts a run of its own";
    ASSERT_TRUE(wait_stopped());
    const auto after = server_->wait_for_tones(2, wait_limit);
    ASSERT_EQ(after.size(), 2U) << describe(after, rate);
    EXPECT_NEAR(after[1].freq_hz, 875, 9);
}

// As when a device is unplugged: the PCM fails under the writer, and nothing hangs.
TEST_F(AlsaSoundTest, PcmThatFailsMidRunLeavesTheTimingSilently) {
    ToneQueue queue{*sound_, *sound_};
    queue.play_tone(100, 50); // 2.8 s
    sound_->sleep_for(milliseconds(100));
    server_->stop();
    ASSERT_TRUE(wait_stopped()) << "the PCM still counts as playing with its server gone";
    queue.stop();
    queue.play_tone(875, 0.5);
    queue.play_tone(1750, 0.5);
    queue.play_tone(100, 5); // waits on the steady clock, as with a PCM
    const auto pending = queue.pending();
    ASSERT_GE(pending.size(), 2U);
    EXPECT_EQ(pending.back().length, tone_duration(5));
    EXPECT_EQ(pending.back().start, pending[pending.size() - 2].end());
    EXPECT_FALSE(sound_->playing());
}

TEST(AlsaSoundOpen, APcmThatDoesNotExistGivesNothingQuietly) {
    ::testing::internal::CaptureStderr();
    const auto sound = console::open_alsa_sound("parvonite-no-such-pcm");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(said, "");
}

TEST(AlsaSoundOpen, APluginWithoutItsServerGivesNothingQuietly) {
    const TempDir dir;
    ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    ::testing::internal::CaptureStderr();
    const auto sound = console::open_alsa_sound("pulse");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("PULSE_SERVER");
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(said, "");
}

} // namespace
