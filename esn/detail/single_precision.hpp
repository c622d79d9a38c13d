// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Turning a single-precision working value into hex text. Kept apart from the notations so that
// the out-of-range and NaN handling can be tested directly: no typed field can produce NaN.

#include <cstdint>
#include <string>

namespace esn::detail {

// value rounded to the nearest signed 32-bit integer. Values beyond the range saturate (so an
// over-large field still yields a text longer than eight characters); NaN gives 0.
[[nodiscard]] std::int32_t to_int32_rounded(float value);

// Upper-case hex digits of to_int32_rounded(value) without leading zeros, "0" for zero; a negative
// integer is written as its 32-bit two's complement.
[[nodiscard]] std::string hex_text(float value);

} // namespace esn::detail
