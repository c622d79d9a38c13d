// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/form.hpp"
#include "console/web/web_keys.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace {

using console::web::form_key;
using console::web::KeyEvent;

// Checks which browser key events the web form claims and which it leaves to the browser, and that
// the HTML page offers the same keypad as the program. The first test feeds rows of event, Caps
// Lock state and expected character to form_key under the program's own rules, and the second does
// so under default-constructed rules. The last reads the page as plain text and compares two sets
// of button names.
struct KeyCase {
    const char* what;
    // The rows give the key name first, then the Ctrl, Alt and Meta flags. A set flag hands even a
    // form key back to the browser: "-" alone gives '-', with Ctrl it gives nothing.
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
        {"lower-case hex letter before Caps Lock is on: not a form key",
         {"b"},
         false,
         std::nullopt},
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
        EXPECT_EQ(form_key(c.event, app::key_rules(), c.caps_lock), c.key) << c.what;
    }
}

TEST(WebKeys, BeforeTheProgramGivesItsRulesNoKeyIsItsOwn) {
    for (const char* key : {"7", "Enter", "Escape", "b"}) {
        // With Caps Lock on, each of these keys gives a character under app::key_rules(), so the
        // rules decide what is accepted, not form_key alone.
        EXPECT_EQ(form_key({key}, console::KeyRules{}, true), std::nullopt) << key;
    }
}

// The page's keypad is the program's: a button for each of its keys, and none besides.
TEST(WebKeys, ThePagesButtonsAreTheProgramsKeypad) {
    std::ifstream page(PARVONITE_FORM_PAGE);
    // Stops here if the page cannot be opened, since an empty text would otherwise be compared
    // with the keypad.
    ASSERT_TRUE(page) << PARVONITE_FORM_PAGE;
    const std::string html{std::istreambuf_iterator<char>(page), {}};
    std::set<std::string> on_page;
    // Every id="key-NAME" of the page. (Not std::regex: GCC 12's warns of itself under the
    // sanitizers.)
    const std::string marker = "id=\"key-";
    for (std::size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at)) {
        // Stepping past the marker makes the next search start at the name, so every round moves
        // forward and the loop ends.
        at += marker.size();
        const std::size_t end = html.find('"', at);
        if (end == std::string::npos) {
            break;
        }
        on_page.insert(html.substr(at, end - at));
    }
    // Sets ignore order and count a repeated name once, so only the names are compared.
    std::set<std::string> in_program;
    for (const console::KeypadButton& button : app::keypad) {
        in_program.insert(std::string(button.name));
    }
    EXPECT_EQ(on_page, in_program);
}

} // namespace
