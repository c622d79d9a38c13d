// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "font_generator/psf_font.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace psf = console::font::psf;

// A PSF1 font of 256 glyphs whose glyph g has g in its first row and, in its Unicode table, the
// characters that code page 437 puts at place_of(g).
template <typename Place>
std::vector<unsigned char> make_font(Place place_of, bool with_table = true) {
    // The header is four bytes: two of magic, a mode whose bit 2 announces a Unicode table, and
    // the rows per glyph. MalformedFontsAreRejected patches bytes 0 and 3 by position, so this
    // layout must stay in step with it.
    std::vector<unsigned char> data = {0x36, 0x04, static_cast<unsigned char>(with_table ? 2 : 0),
                                       16};
    for (int g = 0; g < 256; ++g) {
        data.push_back(static_cast<unsigned char>(g));
        // The 15 blank rows complete the 16 that the header promises. Only the first row tells
        // glyphs apart, which is why the tests look at row 0 to see which glyph landed where.
        data.insert(data.end(), 15, 0);
    }
    if (with_table) {
        // Table values are 16 bits wide, low byte first: 0x263A goes out as 3A 26.
        const auto put = [&](std::uint16_t v) {
            data.push_back(static_cast<unsigned char>(v & 0xFF));
            data.push_back(static_cast<unsigned char>(v >> 8));
        };
        for (int g = 0; g < 256; ++g) {
            // The result of place_of is used as an index unchecked, so it must stay within 0 to
            // 255.
            put(static_cast<std::uint16_t>(
                psf::cp437_unicode[static_cast<std::size_t>(place_of(g))]));
            put(0xFFFE); // a combining sequence, which names no single character
            put(0x0041);
            put(0x0301);
            // Ends this glyph's entry; the next value belongs to the following glyph.
            put(0xFFFF);
        }
    }
    return data;
}

TEST(PsfFont, FontInCodePage437OrderStaysAsItIs) {
    std::string error;
    const auto font = psf::parse_psf1(make_font([](int g) { return g; }), error);
    // An assertion rather than an expectation, because the lines below dereference font.
    ASSERT_TRUE(font) << error;
    ASSERT_EQ(font->glyphs.size(), 256U);
    EXPECT_EQ(font->unicode[1], (std::vector<char32_t>{U'\u263A'})) << "the sequence is skipped";
    const auto tables = psf::order_as_cp437(*font);
    EXPECT_EQ(tables.moved, 0);
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(tables.glyphs[static_cast<std::size_t>(code)][0], code) << "code " << code;
        EXPECT_EQ(tables.unicode[static_cast<std::size_t>(code)],
                  psf::cp437_unicode[static_cast<std::size_t>(code)])
            << "code " << code;
    }
    EXPECT_TRUE(psf::check_order(*font, tables, error)) << error;
}

TEST(PsfFont, FontInAnotherOrderIsReordered) {
    std::string error;
    // Glyph g shows what code page 437 has at 255 - g.
    const auto font = psf::parse_psf1(make_font([](int g) { return 255 - g; }), error);
    ASSERT_TRUE(font) << error;
    const auto tables = psf::order_as_cp437(*font);
    for (int code = 1; code < 256; ++code) {
        // Code 1, for example, is claimed by glyph 254, whose first row holds 254.
        EXPECT_EQ(tables.glyphs[static_cast<std::size_t>(code)][0], 255 - code) << "code " << code;
        EXPECT_EQ(tables.unicode[static_cast<std::size_t>(code)],
                  psf::cp437_unicode[static_cast<std::size_t>(code)])
            << "code " << code;
    }
    // No g equals 255 - g, since 255 is odd, so no glyph starts out at its own code.
    EXPECT_GT(tables.moved, 200);
    EXPECT_TRUE(psf::check_order(*font, tables, error)) << error;
}

TEST(PsfFont, MissingSmileyFailsTheCheck) {
    std::string error;
    // No glyph shows the smiley: glyph 1 claims the character of code 2, as does glyph 2.
    const auto font = psf::parse_psf1(make_font([](int g) { return g == 1 ? 2 : g; }), error);
    ASSERT_TRUE(font) << error;
    const auto tables = psf::order_as_cp437(*font);
    EXPECT_FALSE(psf::check_order(*font, tables, error));
    // The message has to name the missing character by its code point, not merely report a
    // failure.
    EXPECT_NE(error.find("263A"), std::string::npos) << error;
}

TEST(PsfFont, FontWithoutTableIsTakenAsItStands) {
    std::string error;
    const auto font = psf::parse_psf1(make_font([](int g) { return g; }, false), error);
    ASSERT_TRUE(font) << error;
    EXPECT_FALSE(font->has_table);
    const auto tables = psf::order_as_cp437(*font);
    EXPECT_EQ(tables.glyphs[200][0], 200);
    EXPECT_EQ(tables.unicode[1], U'\u263A');
    EXPECT_TRUE(psf::check_order(*font, tables, error));
}

TEST(PsfFont, MalformedFontsAreRejected) {
    const auto good = make_font([](int g) { return g; });
    struct Case {
        const char* name;
        std::vector<unsigned char> data;
        const char* reason;
    };
    auto wrong_height = good;
    wrong_height[3] = 14;
    auto bad_magic = good;
    bad_magic[0] = 0x72;
    // With 4 + 256 * 16 = 4100 bytes before the table, a cut at 1000 falls inside glyph 62.
    // Dropping the last 3 bytes removes the final 0xFFFF and the high byte of 0x0301, leaving the
    // glyphs whole and only the table incomplete.
    const Case cases[] = {
        {"empty", {}, "not a PSF1 font"},
        {"bad magic", bad_magic, "not a PSF1 font"},
        {"wrong height", wrong_height, "16 rows"},
        {"glyphs cut short", {good.begin(), good.begin() + 1000}, "truncated"},
        {"table cut short", {good.begin(), good.end() - 3}, "Unicode table is truncated"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(psf::parse_psf1(c.data, error)) << c.name;
        // Matching the reason keeps a case from passing because the font was refused for some
        // other fault.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

} // namespace
