// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// What a letter key delivers in each backend: the window's key event and typed text, and the
// terminal's character, through the console's Caps Lock. With it on, a letter is upper case with
// Shift or without, as the form accepts only upper-case hex letters.

#include "app/form.hpp"
#include "console/detail/model_console.hpp"
#include "console/sdl/sdl_keys.hpp"
#include "console/terminal/terminal_mapping.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Delivery {
    const char* name;
    SDL_Keycode key; // the window's key event
    Uint16 mod;
    const char* text;   // the window's text input for that key press (UTF-8)
    char32_t term_char; // what a terminal sends for the same key
    bool caps_lock;
    std::string expected;
};

// The window: a key press whose character comes as text input.
std::string window_delivers(const Delivery& d) {
    const std::string from_key = console::detail::key_down(d.key, d.mod, true);
    if (!from_key.empty()) {
        return from_key; // the key press stands for itself; its text is dropped
    }
    std::string out;
    for (const char ch : console::detail::typed_text(d.text)) {
        out += d.caps_lock ? app::caps_lock_letter(ch) : ch;
    }
    return out;
}

std::string terminal_delivers(const Delivery& d) {
    std::string key = console::detail::key_for_char(d.term_char);
    if (key.size() == 1) {
        key[0] = d.caps_lock ? app::caps_lock_letter(key[0]) : key[0];
    }
    return key;
}

TEST(KeyDelivery, LettersAreUpperCaseWithShiftOrWithoutInEveryBackend) {
    const Delivery cases[] = {
        {"b", SDLK_b, KMOD_NONE, "b", U'b', true, "B"},
        {"Shift+B", SDLK_b, KMOD_LSHIFT, "B", U'B', true, "B"},
        {"right Shift+E", SDLK_e, KMOD_RSHIFT, "E", U'E', true, "E"},
        {"the desktop's Caps Lock on", SDLK_c, KMOD_CAPS, "C", U'C', true, "C"},
        {"desktop Caps Lock and Shift", SDLK_f, KMOD_CAPS | KMOD_LSHIFT, "f", U'f', true, "F"},
        {"a letter beyond F", SDLK_z, KMOD_NONE, "z", U'z', true, "Z"},
        {"Shift+5 is no letter", SDLK_5, KMOD_LSHIFT, "%", U'%', true, "%"},
        {"a digit", SDLK_7, KMOD_NONE, "7", U'7', true, "7"},
        {"e acute stays itself", SDLK_e, KMOD_NONE, "\xc3\xa9", U'\u00e9', true, "\x82"},
        {"Ctrl+B is its control code", SDLK_b, KMOD_LCTRL, "", 2, true, "\x02"},
        {"program's Caps Lock off: as typed", SDLK_b, KMOD_NONE, "b", U'b', false, "b"},
        {"off, with Shift", SDLK_b, KMOD_LSHIFT, "B", U'B', false, "B"},
    };
    for (const Delivery& d : cases) {
        EXPECT_EQ(window_delivers(d), d.expected) << "window: " << d.name;
        EXPECT_EQ(terminal_delivers(d), d.expected) << "terminal: " << d.name;
    }
}

} // namespace
