// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Private to the console library: the font tables that the build generates from the PSF font.

#include <array>
#include <cstdint>

namespace console::font::detail {

inline constexpr int glyph_count = 256;

// Glyphs in code-page-437 order, sixteen rows each.
extern const std::array<std::array<std::uint8_t, 16>, glyph_count> glyphs;
// The Unicode character each glyph shows.
extern const std::array<char32_t, glyph_count> unicode_of;

} // namespace console::font::detail
