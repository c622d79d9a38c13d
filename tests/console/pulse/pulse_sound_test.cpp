// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The sound server's stream as the server sees it, on a private PulseAudio: corked while nothing
// sounds, and nothing without a server. What the stream plays is tested beside the ALSA PCM in
// resting_sound_test.cpp.

#include "console/pulse/pulse_sound.hpp"
#include "console/pulse_server.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using console::testing::PulseServer;
using std::chrono::milliseconds;
using test_support::TempDir;

TEST(PulseSound, ServerHoldsTheStreamCorkedWhileNothingSounds) {
    const TempDir dir;
    PulseServer server(dir.path());
    ASSERT_TRUE(server.ok()) << "the sound server did not start: " << server.log();
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    const auto sound = console::open_pulse_sound("parvonite-test");
    ::unsetenv("PULSE_SERVER");
    ASSERT_NE(sound, nullptr) << "no stream on the server: " << server.log();
    const auto corked = [&] {
        const std::string inputs = server.pactl({"list", "sink-inputs"}).out;
        return inputs.find("application.name = \"parvonite-test\"") != std::string::npos &&
               inputs.find("Corked: yes") != std::string::npos;
    };
    EXPECT_TRUE(corked()) << "the stream opens corked";

    console::ToneQueue queue{*sound, *sound};
    queue.play_tone(875, 0.5);
    EXPECT_EQ(sound->runs(), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sound->playing() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_FALSE(sound->playing());
    EXPECT_TRUE(corked()) << "the stream was not corked again once its tone had played";
}

TEST(PulseSoundOpen, WithoutAServerGivesNothing) {
    const TempDir dir;
    ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    EXPECT_EQ(console::open_pulse_sound("parvonite-test"), nullptr);
    ::unsetenv("PULSE_SERVER");
}

} // namespace
