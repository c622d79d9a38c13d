// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC's 8 x 16 font in code-page-437 order, compiled into the program.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace console::font {

inline constexpr int glyph_height = 16;

// Sixteen rows of a glyph, top first; bit 7 of a row is its leftmost pixel.
std::span<const std::uint8_t, glyph_height> glyph(unsigned char code);

// The Unicode character that the glyph shows (code 1 is U+263A, the smiley face).
char32_t unicode(unsigned char code);

// Text (UTF-8) as code-page-437 characters, as typed or pasted; characters that the code page
// lacks, control characters and what is no UTF-8 are left out.
[[nodiscard]] std::string from_utf8(std::string_view utf8);

} // namespace console::font
