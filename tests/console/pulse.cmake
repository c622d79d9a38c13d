# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Tests of the sound-server backend, included from this folder's CMakeLists.txt; each test runs
# its own PulseAudio (Debian's pulseaudio) on a socket in its folder.

# The private server and the tone analysis serve the program's window test too (tests/app).
add_library(pulse_server_harness STATIC pulse_server.cpp)
target_sources(pulse_server_harness PRIVATE sdl_tone_analysis.cpp)
target_link_libraries(pulse_server_harness PUBLIC sdl_x11_harness)

add_executable(pulse_sound_tests pulse_sound_test.cpp)
target_link_libraries(pulse_sound_tests PRIVATE console_pulse pulse_server_harness GTest::gtest_main)
gtest_discover_tests(pulse_sound_tests PROPERTIES TIMEOUT 60)
