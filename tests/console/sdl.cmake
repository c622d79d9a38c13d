# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Tests of the window and sound backends, included from this folder's CMakeLists.txt.

find_package(SDL2 REQUIRED)

# The renderer and the real device through SDL's disk driver (writes samples to a file).
add_executable(sdl_audio_tests
    sdl_audio_test.cpp
    sdl_tone_analysis.cpp
)
target_link_libraries(sdl_audio_tests PRIVATE console_sdl GTest::gtest_main)
gtest_discover_tests(sdl_audio_tests PROPERTIES TIMEOUT 60)

# Helpers for tests on a private X server (Xvfb, xdotool, xwd), the program's too (tests/app).
add_library(sdl_x11_harness STATIC sdl_x11_harness.cpp)
target_include_directories(sdl_x11_harness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sdl_x11_harness PUBLIC console test_support X11 GTest::gtest)
if(PARVONITE_SANITIZE)
    target_compile_definitions(sdl_x11_harness PRIVATE PARVONITE_SANITIZED=1)
endif()

add_executable(sdl_window_demo sdl_window_demo.cpp sdl_demo_screen.cpp)
target_link_libraries(sdl_window_demo PRIVATE app console_sdl)

add_executable(sdl_window_tests sdl_window_test.cpp sdl_demo_screen.cpp)
target_link_libraries(sdl_window_tests PRIVATE app console_sdl sdl_x11_harness SDL2::SDL2 GTest::gtest_main)
target_compile_definitions(sdl_window_tests PRIVATE
    PARVONITE_WINDOW_DEMO="$<TARGET_FILE:sdl_window_demo>"
    PARVONITE_ICON_DIR="${PROJECT_BINARY_DIR}/icons/hicolor"
    PARVONITE_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(sdl_window_tests sdl_window_demo)
gtest_discover_tests(sdl_window_tests PROPERTIES TIMEOUT 120)

# How letter keys arrive in both backends, side by side.
add_executable(key_delivery_tests key_delivery_test.cpp)
target_link_libraries(key_delivery_tests PRIVATE app console_sdl console_terminal SDL2::SDL2
                                                 GTest::gtest_main)
gtest_discover_tests(key_delivery_tests)
