// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+C copies the three rows as the form shows them; Ctrl+V types the clipboard's text as keys,
// with what a paste drops left out. Neither key changes the form by itself.

#include "app/form_driver.hpp"

#include <gtest/gtest.h>

namespace app::testing {
namespace {

const std::string ctrl_c = "\x03";
const std::string ctrl_v = "\x16";

TEST(Clipboard, CtrlCCopiesTheRowsAsShownAndLeavesTheFormAlone) {
    struct Case {
        const char* name;
        std::string keys;
        std::string copied;
    };
    const Case cases[] = {
        {"the templates at start", "",
         "TACS ESN:00/00/00/00000\nHEX ESN:00000000\nAMPS ESN:000/00000000\n"},
        {"a result", "82BC614E",
         "TACS ESN:14/05/06/33468\nHEX ESN:82BC614E\nAMPS ESN:130/12345678\n"},
        {"BAD ESN! as shown", "\r25600000000",
         "TACS ESN:00/00/00/04096\nHEX ESN:BAD ESN!\nAMPS ESN:016/00000000\n"},
        // The marker on the AMPS row stands on its template digit.
        {"half typed, the marker on a row", "82B\r",
         "TACS ESN:00/00/00/00000\nHEX ESN:82B00000\nAMPS ESN:000/00000000\n"},
    };
    for (const Case& c : cases) {
        FormDriver form;
        form.type(c.keys);
        const std::string screen = form.console().dump_text();
        const std::size_t tones = form.console().tones().size();
        const EntryState state = form.state();
        form.type(ctrl_c);
        EXPECT_EQ(form.console().clipboard(), c.copied) << c.name;
        EXPECT_EQ(form.console().dump_text(), screen) << c.name;
        EXPECT_EQ(form.console().tones().size(), tones) << c.name;
        EXPECT_EQ(form.state().col, state.col) << c.name;
        EXPECT_EQ(form.state().buffer, state.buffer) << c.name;
    }
}

TEST(Clipboard, CtrlVTypesTheAcceptedCharactersAsKeys) {
    struct Case {
        const char* name;
        std::string keys_before; // to reach a row
        std::string clipboard;
        int row;
        std::string tacs, hex, amps;
        std::size_t tones;
    };
    const Case cases[] = {
        {"hex, lower case, with a line end", "", "82bc614e\r\n", hex_row, "14/05/06/33468",
         "82BC614E", "130/12345678", 8 + 2},
        {"a TACS notation: its slashes dropped, printed by the form", "\r\r", "14/05/06/33468",
         tacs_row, "14/05/06/33468", "82BC614E", "130/12345678", 11 + 2},
        {"blanks, Esc, line ends and other letters dropped", "\r", " 130\x1b/12\n34G5 678x",
         amps_row, "14/05/06/33468", "82BC614E", "130/12345678", 11 + 2},
        // "EE82BC61" converts, and "4E" is typed over the result.
        {"a copied row pasted back: the E of its label types too", "", "HEX ESN:82BC614E", hex_row,
         "33/49/11/61058", "4E82BC61", "238/08567905", 10 + 2},
        {"nothing to paste", "", "", hex_row, "00/00/00/00000", "00000000", "000/00000000", 0},
    };
    for (const Case& c : cases) {
        FormDriver form;
        form.type(c.keys_before);
        const std::size_t tones_before = form.console().tones().size();
        form.console().copy_to_clipboard(c.clipboard);
        form.type(ctrl_v);
        // One pasted key a poll, after the paste key's own.
        form.idle(static_cast<int>(c.clipboard.size()) + 1);
        EXPECT_EQ(form.state().row, c.row) << c.name;
        EXPECT_EQ(form.row_text(tacs_row).substr(36), c.tacs) << c.name;
        EXPECT_EQ(form.row_text(hex_row).substr(36, 8), c.hex) << c.name;
        EXPECT_EQ(form.row_text(amps_row).substr(36), c.amps) << c.name;
        EXPECT_EQ(form.console().tones().size() - tones_before, c.tones) << c.name;
    }
}

TEST(Clipboard, EscTypedDuringAPasteStillEndsTheProgram) {
    FormDriver form;
    form.console().copy_to_clipboard("8888888");
    form.type(ctrl_v);
    form.idle(2); // two pasted keys
    form.console().push_esc();
    form.run_script();
    EXPECT_TRUE(form.console().ended());
    EXPECT_FALSE(form.form().poll_once());
    EXPECT_EQ(form.state().buffer, "88");
}

// One paste types at most max_pasted_keys accepted characters; what the form drops does not
// count, and the rest is never typed: here the 65th key would start a ninth HEX row.
TEST(Clipboard, APasteTypesAtMost64Keys) {
    std::string eight_rows(56, '1');
    eight_rows.append("82BC614E");
    std::string megabyte = eight_rows;
    megabyte.append(std::size_t{1} << 20, '9');
    std::string spaced;
    for (const char ch : eight_rows) {
        spaced.push_back(ch);
        spaced.append(" /");
    }
    spaced.append("999");
    const struct {
        const char* name;
        std::string clipboard;
    } cases[] = {
        {"a megabyte of digits", megabyte},
        {"64 accepted among dropped characters", spaced},
    };
    static_assert(max_pasted_keys == 64);
    for (const auto& c : cases) {
        FormDriver form;
        form.console().copy_to_clipboard(c.clipboard);
        form.type(ctrl_v);
        form.idle(2 * polls_per_ticker_step);
        EXPECT_EQ(form.row_text(hex_row).substr(36, 8), "82BC614E") << c.name;
        EXPECT_EQ(form.state().buffer, "") << c.name;
        EXPECT_EQ(form.console().tones().size(), 64U + 8 * 2) << c.name << ": key and result tones";
    }
}

TEST(Clipboard, APasteWhileOneIsTypingReplacesIt) {
    FormDriver form;
    form.console().copy_to_clipboard("1111111");
    form.type(ctrl_v);
    form.idle(3); // three of its keys typed
    form.console().copy_to_clipboard("23");
    form.type(ctrl_v);
    form.idle(20);
    EXPECT_EQ(form.state().buffer, "11123");
}

} // namespace
} // namespace app::testing
