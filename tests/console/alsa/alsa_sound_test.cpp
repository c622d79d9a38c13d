// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The ALSA PCM's opening: a PCM that does not exist, or ALSA's pulse plugin without its server,
// gives nothing and prints nothing. What the PCM plays is tested beside the sound server's stream
// in resting_sound_test.cpp.

#include "console/alsa/alsa_sound.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using test_support::TempDir;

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
