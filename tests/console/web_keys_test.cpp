// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/web/web_keys.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace {

using console::web::form_key;
using console::web::KeyEvent;

struct KeyCase {
    const char* what;
    KeyEvent event;
    bool caps_lock;
    std::optional<char> key; // nothing: the browser's
};

TEST(WebKeys, TheFormTakesItsKeysAndLeavesTheRestToTheBrowser) {
    const KeyCase cases[] = {
        {"digit", {"7"}, true, '7'},
        {"zero", {"0"}, true, '0'},
        {"plus (Shift+= or the keypad)", {"+"}, true, '+'},
        {"minus", {"-"}, true, '-'},
        {"Enter", {"Enter"}, true, '\r'},
        {"Escape", {"Escape"}, true, '\x1b'},
        {"old Esc name", {"Esc"}, true, '\x1b'},
        {"hex letter without Shift", {"b"}, true, 'B'},
        {"hex letter with Shift", {"B"}, true, 'B'},
        {"last hex letter", {"f"}, true, 'F'},
        {"hex letter before Caps Lock is on", {"b"}, false, 'b'},
        {"shifted hex letter before Caps Lock is on", {"B"}, false, 'B'},
        {"letter the form does not use", {"g"}, true, std::nullopt},
        {"capital the form does not use", {"G"}, true, std::nullopt},
        {"Tab", {"Tab"}, true, std::nullopt},
        {"F5", {"F5"}, true, std::nullopt},
        {"Backspace", {"Backspace"}, true, std::nullopt},
        {"arrow", {"ArrowUp"}, true, std::nullopt},
        {"space", {" "}, true, std::nullopt},
        {"slash", {"/"}, true, std::nullopt},
        {"non-ASCII character", {"\xc3\xa9"}, true, std::nullopt},
        {"empty key", {""}, true, std::nullopt},
        {"Ctrl+R reloads", {"r", true}, true, std::nullopt},
        {"Ctrl+minus zooms", {"-", true}, true, std::nullopt},
        {"Ctrl+digit switches tabs", {"1", true}, true, std::nullopt},
        {"Alt+digit", {"1", false, true}, true, std::nullopt},
        {"Meta+Enter", {"Enter", false, false, true}, true, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(form_key(c.event, c.caps_lock), c.key) << c.what;
    }
}

} // namespace
