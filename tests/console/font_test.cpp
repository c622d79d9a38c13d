// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/font.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

using console::font::glyph;
using console::font::unicode;

// A glyph drawn as text, '#' for a set pixel, top row first.
std::array<std::string, 16> drawing(unsigned char code) {
    std::array<std::string, 16> rows;
    const auto bits = glyph(code);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < 8; ++x) {
            rows[y] += (bits[y] & (0x80U >> x)) != 0 ? '#' : '.';
        }
    }
    return rows;
}

TEST(Font, SmileyIsCodeOne) {
    const std::array<std::string, 16> smiley = {
        "........", "........", ".######.", "#......#", "#.#..#.#", "#......#",
        "#......#", "#.####.#", "#..##..#", "#......#", "#......#", ".######.",
        "........", "........", "........", "........",
    };
    EXPECT_EQ(drawing(1), smiley);
}

TEST(Font, CapitalA) {
    const std::array<std::string, 16> letter_a = {
        "........", "........", "...#....", "..###...", ".##.##..", "##...##.",
        "##...##.", "#######.", "##...##.", "##...##.", "##...##.", "##...##.",
        "........", "........", "........", "........",
    };
    EXPECT_EQ(drawing('A'), letter_a);
}

TEST(Font, BlankAndFullBlock) {
    for (std::size_t y = 0; y < 16; ++y) {
        EXPECT_EQ(glyph(' ')[y], 0x00) << "space, row " << y;
        EXPECT_EQ(glyph(0xDB)[y], 0xFF) << "full block, row " << y;
    }
}

TEST(Font, UnicodeFollowsCodePage437) {
    struct Case {
        unsigned char code;
        char32_t expected;
    };
    const Case cases[] = {
        {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x10, U'\u25BA'}, {0x1B, U'\u2190'},
        {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode(c.code), c.expected) << "code " << static_cast<int>(c.code);
    }
}

// A terminal shows these characters directly, so none may be a control character.
TEST(Font, NoCodeMapsToAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t ch = unicode(static_cast<unsigned char>(code));
        EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << "code " << code;
    }
}

// Codes that are printable ASCII show the same letter, which the text dumps rely on.
TEST(Font, PrintableAsciiMapsToItself) {
    for (int code = 0x20; code < 0x7F; ++code) {
        EXPECT_EQ(unicode(static_cast<unsigned char>(code)), static_cast<char32_t>(code))
            << "code " << code;
    }
}

} // namespace
