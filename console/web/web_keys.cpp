// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/web/web_keys.hpp"

namespace console::web {

std::optional<char> form_key(const KeyEvent& event, bool caps_lock) {
    // Every chord belongs to the browser (Ctrl+minus zooms, Ctrl+R reloads).
    if (event.ctrl || event.alt || event.meta) {
        return std::nullopt;
    }
    const std::string_view key = event.key;
    if (key == "Enter") {
        return '\r';
    }
    if (key == "Escape" || key == "Esc") {
        return '\x1b';
    }
    if (key.size() != 1) {
        return std::nullopt; // named keys: F5, Tab, arrows, Backspace, ...
    }
    const char ch = key.front();
    if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-') {
        return ch;
    }
    const bool lower = ch >= 'a' && ch <= 'f';
    const bool upper = ch >= 'A' && ch <= 'F';
    if (lower || upper) {
        return (caps_lock && lower) ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return std::nullopt;
}

} // namespace console::web
