// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esn/detail/single_precision.hpp"

#include <cmath>
#include <limits>
#include <string_view>

namespace esn::detail {

std::int32_t to_int32_rounded(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^31 is the smallest float above INT32_MAX; -2^31 itself still fits. Checked before the cast
    // because converting an out-of-range float to an integer is undefined.
    constexpr float two_pow_31 = 2147483648.0F;
    if (value >= two_pow_31) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < -two_pow_31) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::nearbyint(value));
}

std::string hex_text(float value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    auto bits = static_cast<std::uint32_t>(to_int32_rounded(value));
    std::string reversed;
    do {
        reversed.push_back(digits[bits & 0xFU]);
        bits >>= 4;
    } while (bits != 0);
    return {reversed.rbegin(), reversed.rend()};
}

} // namespace esn::detail
