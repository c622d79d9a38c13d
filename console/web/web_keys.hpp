// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which browser keys the form takes, and as what character. Platform-free, so that the table is
// tested natively; the page's keyboard handler only copies the event's fields in.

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

// The character the form gets for a keydown, or nothing: the key is not the form's and goes on to
// the browser (Ctrl+R, F5, Tab). With the console's Caps Lock on, letters come in upper case
// whether or not Shift is held.
[[nodiscard]] std::optional<char> form_key(const KeyEvent& event, bool caps_lock);

} // namespace console::web
