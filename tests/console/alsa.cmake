# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Tests of the ALSA backend, included from this folder's CMakeLists.txt. There need be no sound
# card: the PCM is ALSA's pulse plugin (Debian's libasound2-plugins) on the private sound server.

add_executable(alsa_sound_tests alsa_sound_test.cpp)
target_link_libraries(alsa_sound_tests PRIVATE console_alsa GTest::gtest_main)
gtest_discover_tests(alsa_sound_tests PROPERTIES TIMEOUT 60)

# What both resting devices, the sound server's stream and the ALSA PCM, play.
add_executable(resting_sound_tests resting_sound_test.cpp)
target_link_libraries(resting_sound_tests PRIVATE console_alsa console_pulse pulse_server_harness
                                                  GTest::gtest_main)
gtest_discover_tests(resting_sound_tests PROPERTIES TIMEOUT 60)
