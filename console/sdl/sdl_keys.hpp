// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the window backend turns SDL's key events into poll_key's strings. A private header of the
// window backend, apart from it so that tests can check the whole table.

#include <SDL_keyboard.h>
#include <string>
#include <string_view>

namespace console::detail {

// What a key press delivers when it types no character: "\r" for Enter and keypad Enter, "\x1b"
// for Esc, "\b" and "\t" for Backspace and Tab (ordinary characters on the PC), Ctrl with a
// letter its control code, and for other keys an extended key: code 0, then the PC's scan code
// (F1 59, Up 72, left Alt+A 30, the keypad's keys without Num Lock as Home, Up and so on). Empty
// for a key whose character arrives as text input (text_follows, or a printable key without
// Ctrl, Alt or GUI), for a modifier alone and for keys the PC keyboard does not have. When the
// result is not empty and text follows, that text belongs to this key press and is dropped.
[[nodiscard]] std::string key_down(SDL_Keycode key, Uint16 mod, bool text_follows);

// Typed text (UTF-8) as code-page-437 characters, one per key; characters that the code page
// lacks, and control characters, are left out.
[[nodiscard]] std::string typed_text(std::string_view utf8);

// Whether a key press toggles full screen instead of reaching the program: F11 alone, and Enter
// or keypad Enter with either Alt (and neither Ctrl nor GUI), as on the desktop's other programs.
[[nodiscard]] bool toggles_full_screen(SDL_Keycode key, Uint16 mod);

} // namespace console::detail
