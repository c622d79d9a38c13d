// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which browser keys go to the program, and as what character, by the program's own rules.
// Platform-free, so that it is tested natively; the page's keyboard handler only copies the
// event's fields in.

#include "console/console.hpp"

#include <optional>
#include <string_view>

namespace console::web {

// The fields of a DOM KeyboardEvent that decide.
struct KeyEvent {
    std::string_view key; // KeyboardEvent.key: "a", "A", "7", "+", "Enter", "Escape", "F5", ...
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The character the program gets for a keydown, or nothing: the key is not one the program takes
// (rules.accepts) and goes on to the browser, as do every chord (Ctrl+R) and named key (F5, Tab)
// but Enter and Escape. With the console's Caps Lock on, a character goes through
// rules.caps_lock_letter first.
[[nodiscard]] std::optional<char> form_key(const KeyEvent& event, const KeyRules& rules,
                                           bool caps_lock);

} // namespace console::web
