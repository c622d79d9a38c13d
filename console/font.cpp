// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/font.hpp"

#include "console/detail/font_data.hpp"
#include "esn/text.hpp"

namespace console::font {

// Looks up glyph rows and characters by code in the generated tables, and turns UTF-8 into codes
// by searching the character table in reverse.
std::span<const std::uint8_t, glyph_height> glyph(unsigned char code) {
    return std::span<const std::uint8_t, glyph_height>(detail::glyphs[code]);
}

char32_t unicode(unsigned char code) {
    return detail::unicode_of[code];
}

std::string from_utf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [cp, size] = esn::decode_utf8(utf8.substr(i));
        // Nothing was decoded here: skip one byte so that the loop moves on and tries again from
        // the next.
        if (size == 0) {
            ++i;
            continue;
        }
        i += size;
        if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
            continue;
        }
        // Only the upper half is searched; the first match wins, and without one nothing is added.
        for (int code = 128; code < 256; ++code) {
            if (unicode(static_cast<unsigned char>(code)) == cp) {
                out += static_cast<char>(code);
                break;
            }
        }
    }
    return out;
}

} // namespace console::font
