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
# The fixture (resting_device_fixture.hpp) is the played sound's too, which names the recording PCM.
target_compile_definitions(resting_sound_tests PRIVATE
    PARVONITE_RECORDING_PCM="$<TARGET_FILE:asound_module_pcm_recording>")
gtest_discover_tests(resting_sound_tests PROPERTIES TIMEOUT 60)

# What both devices really play, measured: the sound server's pipe sink, and for ALSA a PCM of
# the tests' own (recording_pcm.cpp) that plays in real time as a card does, records each frame
# it plays and discards what a stop leaves unplayed.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(asound_module_pcm_recording MODULE recording_pcm.cpp)
target_link_libraries(asound_module_pcm_recording PRIVATE PkgConfig::ALSA)
# libasound finds the entry point with its version symbol only in a shared build.
target_compile_definitions(asound_module_pcm_recording PRIVATE PIC)
set_target_properties(asound_module_pcm_recording PROPERTIES
    PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_executable(played_sound_tests played_sound_test.cpp)
target_link_libraries(played_sound_tests PRIVATE console_alsa console_pulse pulse_server_harness
                                                 GTest::gtest_main)
target_compile_definitions(played_sound_tests PRIVATE
    PARVONITE_RECORDING_PCM="$<TARGET_FILE:asound_module_pcm_recording>")
add_dependencies(played_sound_tests asound_module_pcm_recording)
gtest_discover_tests(played_sound_tests PROPERTIES TIMEOUT 60)
