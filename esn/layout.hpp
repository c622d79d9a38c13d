// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one definition of where each field of an ESN sits in its 32 bits. The form's text functions
// and the strict typed layer both take their fields from here.

#include <cstdint>

namespace esn::layout {

struct Field {
    int low_bit;
    int width_bits;

    [[nodiscard]] constexpr std::uint32_t max() const {
        return (std::uint32_t{1} << width_bits) - 1;
    }
    [[nodiscard]] constexpr std::uint32_t get(std::uint32_t esn) const {
        return (esn >> low_bit) & max();
    }
    [[nodiscard]] constexpr std::uint32_t put(std::uint32_t value) const {
        return (value & max()) << low_bit;
    }
};

// AMPS notation MMM/SSSSSSSS.
inline constexpr Field manufacturer{24, 8};
inline constexpr Field serial{0, 24};

// TACS notation XX/WW/UU/TTTTT; the first field holds the lowest bits.
inline constexpr Field tacs_x{0, 6};
inline constexpr Field tacs_w{6, 6};
inline constexpr Field tacs_u{12, 4};
inline constexpr Field tacs_t{16, 16};

} // namespace esn::layout
