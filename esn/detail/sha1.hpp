// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SHA-1 from OpenSSL's libcrypto, kept behind one function so that the rest of esn/ sees no
// OpenSSL header.

#include <array>
#include <cstdint>
#include <span>

namespace esn::detail {

[[nodiscard]] std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> data);

} // namespace esn::detail
