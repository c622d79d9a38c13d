// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's sound: the form is drawn and keys are answered while the device still opens on
// its own thread, and the device's clock takes over without a jump. Fake clocks throughout; the
// opening thread is held and let go by the test.

#include "app/form.hpp"
#include "app/sound.hpp"
#include "console/detail/model_console.hpp"
#include "console/screen.hpp"

#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

using console::Duration;
using console::FakeClock;
using console::Tone;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A device on a fake clock of its own that keeps the tones it is given.
class FakeDevice final : public console::SoundDevice {
  public:
    explicit FakeDevice(std::vector<Tone>& tones) : tones_(tones) {}
    [[nodiscard]] Duration now() override { return clock_.now(); }
    void sleep_for(Duration d) override { clock_.sleep_for(d); }
    void tone_queued(const Tone& tone) override { tones_.push_back(tone); }
    void stop() override {}
    FakeClock& clock() { return clock_; }

  private:
    FakeClock clock_;
    std::vector<Tone>& tones_;
};

// A console whose tones go through the Sound, with keys from a list.
class SoundConsole final : public console::ModelConsole {
  public:
    explicit SoundConsole(app::Sound& sound) : ModelConsole(sound, sound) {}
    console::Poll poll_key(int /*max_polls*/) override {
        if (keys.empty()) {
            return {};
        }
        console::Poll poll{keys.front(), 1};
        keys.pop_front();
        return poll;
    }
    void copy_to_clipboard(std::string_view /*text*/) override {}
    [[nodiscard]] std::string paste_from_clipboard() override { return {}; }
    std::deque<std::string> keys;
};

// Holds the opening thread until let go; the device it gives is reached through device().
class HeldOpener {
  public:
    app::Sound::Opener opener() {
        return [this] {
            released_.get_future().wait();
            auto device = std::make_unique<FakeDevice>(tones);
            device_ = device.get();
            return std::unique_ptr<console::SoundDevice>(std::move(device));
        };
    }
    void release() { released_.set_value(); }
    FakeDevice* device() { return device_; }
    std::vector<Tone> tones;

  private:
    std::promise<void> released_;
    FakeDevice* device_ = nullptr;
};

TEST(Sound, TheFormAndTheFirstKeyNeverWaitForTheDevice) {
    FakeClock steady;
    steady.advance(seconds(100));
    HeldOpener held;
    app::Sound sound(steady);
    sound.start_opening(held.opener());
    SoundConsole con(sound);
    app::Form form(con, "1.0.0");

    form.start();
    EXPECT_NE(console::dump_text(con.screen()).find("HEX ESN:00000000"), std::string::npos)
        << "the form is drawn while the device still opens";
    con.keys.emplace_back("8");
    ASSERT_TRUE(form.poll_once());
    EXPECT_FALSE(sound.has_device());
    EXPECT_EQ(con.screen().cell({app::hex_row, 37}).code, '8') << "the key was answered";
    EXPECT_TRUE(held.tones.empty()) << "its tone kept its time silently";

    held.release();
    sound.finish_opening();
    held.device()->clock().advance(milliseconds(40)); // the device has played a little
    steady.advance(milliseconds(30));
    const Duration before = steady.now();
    con.keys.emplace_back("2");
    ASSERT_TRUE(form.poll_once());
    EXPECT_TRUE(sound.has_device()) << "taken over with the next tone";
    ASSERT_EQ(held.tones.size(), 1U);
    // The first tone (27.5 ms from 100 s) had ended on the fallback clock before the takeover,
    // so the second starts at once: at the device's present time.
    EXPECT_EQ(held.tones[0].start, milliseconds(40));
    EXPECT_EQ(held.tones[0].freq_hz, 350);
    EXPECT_EQ(held.tones[0].length, console::tone_duration(0.5));
    EXPECT_EQ(sound.now(), before) << "the takeover moved the clock neither way";
    held.device()->clock().advance(milliseconds(10));
    EXPECT_EQ(sound.now(), before + milliseconds(10)) << "from then on the device's time runs";
}

TEST(Sound, ATonePendingAtTheTakeoverKeepsItsPlace) {
    FakeClock steady;
    HeldOpener held;
    app::Sound sound(steady);
    sound.start_opening(held.opener());
    console::ToneQueue queue(sound, sound);
    queue.play_tone(1000, 2); // 113.3 ms, silent: no device yet
    const Duration first_end = console::tone_duration(2);
    held.release();
    sound.finish_opening();
    held.device()->clock().advance(seconds(3));
    steady.advance(milliseconds(50));
    queue.play_tone(2000, 3);
    ASSERT_EQ(held.tones.size(), 1U);
    // It follows the silent tone directly, 63.3 ms from the device's present.
    EXPECT_EQ(held.tones[0].start, seconds(3) + (first_end - milliseconds(50)));
}

TEST(Sound, WithoutADeviceTonesKeepTimeOnTheFallbackClock) {
    FakeClock steady;
    app::Sound sound(steady);
    sound.start_opening([] { return std::unique_ptr<console::SoundDevice>(); });
    sound.finish_opening();
    console::ToneQueue queue(sound, sound);
    for (int i = 0; i < 3; ++i) {
        queue.play_tone(1750, 0.5);
    }
    EXPECT_FALSE(sound.has_device());
    // The third tone waited for the first to reach its last timer period, on the fallback.
    EXPECT_EQ(steady.slept(), console::tone_duration(0.5) - console::timer_period);
}

} // namespace
