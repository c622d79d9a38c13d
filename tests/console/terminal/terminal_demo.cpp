// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// A small program on the terminal backend for the test that runs it in a real terminal: a
// panel with text on it, a row of the 16 colours, the smiley, a text full of escape sequences,
// and a line that shows every key polled. Esc switches to text mode, prints a farewell and ends.
// Started with --overflow-on-bang, the key "!" makes it overflow its stack, for the test that a
// crash there still restores the terminal.

#include "app/form.hpp"
#include "console/terminal/terminal_console.hpp"
#include "console/tones.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

namespace color = console::color;

void draw(console::Console& con) {
    con.set_key_rules(app::key_rules()); // the form's, as the program hands them over
    con.caps_lock_on();
    con.set_mode_graphics();
    // Rows 5-7, columns 11-30: dark grey with a white border around it.
    con.draw_panel({80, 64}, {239, 111}, color::dark_grey, color::white);
    // A mark right of the panel on each of its rows, so that a capture of the terminal does not
    // cut the panel's blank cells off as the end of the line.
    con.set_color(color::light_grey);
    for (int row = 5; row <= 7; ++row) {
        con.locate({row, 32});
        con.print_text("<", false);
    }
    con.set_color(color::yellow);
    con.locate({6, 13});
    con.print_text("Hello", false);

    con.locate({12, 1});
    for (int c = 0; c < 16; ++c) {
        con.set_color(c);
        con.print_text(std::string(1, "0123456789ABCDEF"[c]), false);
    }

    con.set_color(color::green);
    con.locate({8, 40});
    con.print_text("\x01", false);

    // Were these bytes sent to the terminal, it would leave its alternate screen and take a new
    // window title; drawn as glyphs, they only show.
    con.set_color(color::light_grey);
    con.locate({14, 1});
    con.print_text("\x1b[?1049l\x1b]2;pwned\x1b\\\x9b"
                   "31m",
                   false);

    con.set_color(color::white);
    con.locate({20, 1});
    con.print_text("Ready", false);
}

std::string describe(const std::string& key) {
    std::string codes;
    for (const char ch : key) {
        if (!codes.empty()) {
            codes += ' ';
        }
        codes += std::to_string(static_cast<unsigned char>(ch));
    }
    return codes;
}

// Recurses until the stack runs out: each frame lends its address to the next, so that no call
// can become a jump, and the depth that would end it is never reached.
int overflow_stack(int depth, const volatile char* caller) {
    volatile char frame[512];
    frame[0] = caller[0];
    if (depth == -1) {
        return 0;
    }
    const int deeper = overflow_stack(depth + 1, frame);
    return deeper + frame[1];
}

int crash_by_overflow(int depth) {
    const volatile char start = 0;
    return overflow_stack(depth, &start);
}

} // namespace

int main(int argc, char** argv) {
    const bool overflow_on_bang = argc > 1 && std::string_view(argv[1]) == "--overflow-on-bang";
    console::SteadyClock clock;
    console::SilentSink sink;
    std::string error;
    const auto con = console::open_terminal_console(clock, sink, error);
    if (!con) {
        std::fprintf(stderr, "terminal_demo: %s\n", error.c_str());
        return 2;
    }
    draw(*con);
    int count = 0;
    for (;;) {
        const std::string key = con->poll_key(1).key;
        if (key.empty()) {
            continue;
        }
        const std::string_view pressed = key;
        if (pressed == "\x1b") {
            break;
        }
        if (overflow_on_bang && pressed == "!") {
            return crash_by_overflow(argc - 2);
        }
        ++count;
        std::string line = "Key " + std::to_string(count) + ": " + describe(key) + ".";
        line.resize(40, ' ');
        con->set_color(color::white);
        con->locate({20, 1});
        con->print_text(line, false);
    }
    con->set_mode_text();
    con->clear_screen();
    con->set_color(color::light_grey);
    con->print_text("Goodbye from the terminal demo.", true);
    con->end_program();
    return 0;
}
