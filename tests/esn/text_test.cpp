// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esn/text.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(DecodeUtf8, TakesWellFormedCharactersOnly) {
    struct Case {
        std::string_view bytes;
        esn::Utf8Char expected; // length 0: not a character
    };
    using std::string_view_literals::operator""sv;
    for (const Case& c : std::vector<Case>{
             {"A rest", {U'A', 1}},
             {"\0"sv, {0, 1}},
             {"\x7F", {0x7F, 1}},
             {"\xC2\x80", {0x80, 2}},
             {"\xC3\xA9!", {0xE9, 2}},
             {"\xDF\xBF", {0x7FF, 2}},
             {"\xE0\xA0\x80", {0x800, 3}},
             {"\xED\x9F\xBF", {0xD7FF, 3}},
             {"\xEE\x80\x80", {0xE000, 3}},
             {"\xEF\xBF\xBF", {0xFFFF, 3}},
             {"\xF0\x90\x80\x80", {0x10000, 4}},
             {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4}},
             {"", {}},
             {"\x80", {}},     // a continuation byte
             {"\xC0\x80", {}}, // overlong forms
             {"\xC1\xBF", {}},
             {"\xE0\x9F\xBF", {}},
             {"\xF0\x8F\xBF\xBF", {}},
             {"\xED\xA0\x80", {}}, // a surrogate
             {"\xED\xBF\xBF", {}},
             {"\xF4\x90\x80\x80", {}}, // above U+10FFFF
             {"\xF5\x80\x80\x80", {}},
             {"\xFF", {}},
             {"\xE2\x82", {}}, // cut short
             {"\xF0\x9F\x98", {}},
             {"\xE2\x28\xA1", {}}, // a continuation missing
             {"\xF0\x9F\x98\x28", {}},
         }) {
        std::string hex;
        for (const char byte : c.bytes) {
            hex += std::to_string(static_cast<unsigned char>(byte)) + ' ';
        }
        EXPECT_EQ(esn::decode_utf8(c.bytes), c.expected) << "bytes " << hex;
    }
}

// Every code point that UTF-8 can hold, written and read back: the two agree on every boundary.
TEST(Utf8, EveryCodePointReadsBackAsWritten) {
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code < 0xE000) {
            continue; // surrogates are no characters
        }
        std::string bytes;
        esn::append_utf8(bytes, code);
        const std::size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        ASSERT_EQ(esn::decode_utf8(bytes + "rest"), (esn::Utf8Char{code, length}))
            << static_cast<std::uint32_t>(code);
    }
}

TEST(AppendShown, LeavesNothingATerminalWouldActOn) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    using std::string_view_literals::operator""sv;
    for (const Case& c : std::vector<Case>{
             {"", ""},
             {"plain text 0-9 ~", "plain text 0-9 ~"},
             {"a\"b\\c", "a\\\"b\\\\c"},
             {"\t\r\n", "\\t\\r\\n"},
             {"\x1B[2J", "\\x1B[2J"},
             {"\0\x01\x7F"sv, "\\x00\\x01\\x7F"},
             {"\xC3\xA9\xFF", "\\xC3\\xA9\\xFF"},
         }) {
        std::string shown = "> ";
        esn::append_shown(shown, c.text);
        EXPECT_EQ(shown, "> " + std::string(c.shown));
    }
}

} // namespace
