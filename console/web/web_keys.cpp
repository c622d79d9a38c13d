// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/web/web_keys.hpp"

namespace console::web {

std::optional<char> form_key(const KeyEvent& event, const KeyRules& rules, bool caps_lock) {
    // Every chord belongs to the browser (Ctrl+minus zooms, Ctrl+R reloads).
    if (event.ctrl || event.alt || event.meta) {
        return std::nullopt;
    }
    const std::string_view key = event.key;
    char ch = 0;
    if (key == "Enter") {
        ch = '\r';
    } else if (key == "Escape" || key == "Esc") {
        ch = '\x1b';
    } else if (key.size() == 1) {
        ch = key.front();
    } else {
        return std::nullopt; // named keys: F5, Tab, arrows, Backspace, ...; and what is not ASCII
    }
    if (caps_lock && rules.caps_lock_letter != nullptr) {
        ch = rules.caps_lock_letter(ch);
    }
    if (rules.accepts == nullptr || !rules.accepts(ch)) {
        return std::nullopt;
    }
    return ch;
}

} // namespace console::web
