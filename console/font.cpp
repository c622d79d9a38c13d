// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/font.hpp"

#include "console/detail/font_data.hpp"

namespace console::font {

std::span<const std::uint8_t, glyph_height> glyph(unsigned char code) {
    return std::span<const std::uint8_t, glyph_height>(detail::glyphs[code]);
}

char32_t unicode(unsigned char code) {
    return detail::unicode_of[code];
}

} // namespace console::font
