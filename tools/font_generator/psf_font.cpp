// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "font_generator/psf_font.hpp"

#include <algorithm>
#include <cstdio>

namespace console::font::psf {

namespace {

constexpr unsigned char psf1_magic_0 = 0x36;
constexpr unsigned char psf1_magic_1 = 0x04;
constexpr unsigned char psf1_mode_512 = 0x01;
constexpr unsigned char psf1_mode_has_table = 0x02;
constexpr unsigned char psf1_mode_has_seq = 0x04;
constexpr std::uint16_t psf1_separator = 0xFFFF;
constexpr std::uint16_t psf1_start_seq = 0xFFFE;
constexpr std::size_t header_size = 4;

bool lists(const Font& font, std::size_t g, char32_t ch) {
    return std::find(font.unicode[g].begin(), font.unicode[g].end(), ch) != font.unicode[g].end();
}

} // namespace

std::optional<Font> parse_psf1(std::span<const unsigned char> data, std::string& error) {
    if (data.size() < header_size || data[0] != psf1_magic_0 || data[1] != psf1_magic_1) {
        error = "not a PSF1 font";
        return std::nullopt;
    }
    const unsigned char mode = data[2];
    if (data[3] != glyph_height) {
        error = "glyphs are not 16 rows high";
        return std::nullopt;
    }
    const std::size_t count = (mode & psf1_mode_512) != 0 ? 512 : 256;
    const std::size_t table_at = header_size + count * glyph_height;
    if (data.size() < table_at) {
        error = "font file is truncated";
        return std::nullopt;
    }
    Font font;
    font.glyphs.resize(count);
    font.unicode.resize(count);
    for (std::size_t g = 0; g < count; ++g) {
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(header_size + g * glyph_height),
                    glyph_height, font.glyphs[g].begin());
    }
    if ((mode & (psf1_mode_has_table | psf1_mode_has_seq)) == 0) {
        return font;
    }
    font.has_table = true;
    std::size_t at = table_at;
    for (std::size_t g = 0; g < count; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > data.size()) {
                error = "Unicode table is truncated";
                return std::nullopt;
            }
            const auto value = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
            at += 2;
            if (value == psf1_separator) {
                break;
            }
            if (value == psf1_start_seq) {
                in_sequence = true; // combining sequences name no single character
            } else if (!in_sequence) {
                font.unicode[g].push_back(value);
            }
        }
    }
    return font;
}

Tables order_as_cp437(const Font& font) {
    Tables tables;
    for (std::size_t code = 0; code < tables.glyphs.size(); ++code) {
        const char32_t want = cp437_unicode[code];
        std::size_t source = code;
        if (font.has_table && want != 0 && !lists(font, code, want)) {
            for (std::size_t g = 0; g < font.glyphs.size(); ++g) {
                if (lists(font, g, want)) {
                    source = g;
                    ++tables.moved;
                    break;
                }
            }
        }
        tables.glyphs[code] = font.glyphs[source];
        // The standard character when the glyph shows it, so that a terminal sees the usual
        // code-page-437 mapping; else the glyph's own first entry.
        if (lists(font, source, want) || font.unicode[source].empty()) {
            tables.unicode[code] = want != 0 ? want : U' ';
        } else {
            tables.unicode[code] = font.unicode[source].front();
        }
    }
    return tables;
}

bool check_order(const Font& font, const Tables& tables, std::string& error) {
    if (!font.has_table) {
        return true; // nothing to check against
    }
    for (const unsigned char code : {0x01, 0x41, 0xB0, 0xDB}) {
        if (tables.unicode[code] != cp437_unicode[code]) {
            char message[64];
            std::snprintf(message, sizeof message, "no glyph for U+%04X (code %d)",
                          static_cast<unsigned>(cp437_unicode[code]), code);
            error = message;
            return false;
        }
    }
    return true;
}

} // namespace console::font::psf
