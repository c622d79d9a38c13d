// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/sdl/sdl_demo_screen.hpp"

#include "app/form.hpp"

#include <cstdio>
#include <string>

namespace console::testing {

// Paints one fixed picture through the Console interface, then adds keys to it, so that two
// consoles given the same calls end with the same screen. draw_demo goes first, as it sets
// graphics mode and lays the panels; show_key places each key by its index alone.
void draw_demo(Console& con) {
    con.set_key_rules(app::key_rules()); // the form's, as the program hands them over
    con.caps_lock_on();
    con.set_mode_graphics();
    for (int c = 0; c < 16; ++c) {
        const int x = 20 + c * 38;
        con.draw_panel({x, 20}, {x + 30, 60}, c, 15 - c);
    }
    con.set_color(color::yellow);
    con.locate({6, 3});
    con.print_text("Window test \x01\x02 \xb0\xb1\xb2\xdb \xc9\xcd\xbb \x82\x81\x9b", true);
    for (int c = 1; c < 16; ++c) {
        con.set_color(c);
        con.locate({8, 3 + 5 * (c - 1)});
        std::string label(1, '#');
        label.append(std::to_string(c));
        con.print_text(label, false);
    }
    con.draw_panel({100, 200}, {539, 300}, color::blue, color::white);
    con.set_color(color::white);
    con.locate({14, 20});
    con.print_text("Keys:", true);
}

void show_key(Console& con, int index, std::string_view key) {
    std::string hex;
    for (const char ch : key) {
        char buf[4];
        // Where char is signed, 0x82 without the cast would widen to FFFFFF82, and buf would cut
        // that to FFF.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(ch));
        if (!hex.empty()) {
            hex.push_back(' ');
        }
        hex.append(buf);
    }
    con.set_color(index % 2 == 0 ? color::light_green : color::light_cyan);
    // Eight keys to a row, nine columns apart: index 10 lands on row 21, column 20.
    con.locate({20 + index / 8, 2 + (index % 8) * 9});
    con.print_text(hex, false);
}

} // namespace console::testing
