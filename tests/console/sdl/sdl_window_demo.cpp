// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Opens the window console, draws the demo screen and shows every key it gets; Esc or closing
// the window ends it with the farewell on standard output. Run by the window tests.

#include "console/sdl/sdl_demo_screen.hpp"
#include "console/sdl/sdl_window.hpp"

#include <chrono>
#include <iostream>

int main() {
    console::SteadyClock clock;
    console::SilentSink sink;
    std::string error;
    auto con = console::open_window_console(clock, sink, error);
    if (!con) {
        std::cerr << "sdl_window_demo: " << error << '\n';
        return 1;
    }
    console::testing::draw_demo(*con);
    // A bound, so that a test that loses the window never leaves this running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int keys = 0;
    while (std::chrono::steady_clock::now() < until) {
        const std::string key = con->poll_key(1).key;
        if (key == "\x1b") {
            con->set_mode_text();
            con->clear_screen();
            con->print_text(console::testing::demo_farewell, true);
            con->end_program();
            return 0;
        }
        if (!key.empty()) {
            console::testing::show_key(*con, keys++, key);
        }
    }
    return 3;
}
