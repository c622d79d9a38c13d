// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SHA-1 from OpenSSL's libcrypto, kept behind these functions so that the rest of esn/ sees no
// OpenSSL header. libcrypto is loaded at the first call; one that cannot load it throws
// std::runtime_error, which says why.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace esn::detail {

[[nodiscard]] std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> data);

// The last 4 bytes of the digest, as a big-endian number, of a message of size bytes, 0 to 8,
// given most significant first in message (its first byte in the top 8 bits; bits past size bytes
// are ignored). All that a pseudo-ESN takes of it, without the memory round trips of the bytes
// and the digest.
[[nodiscard]] std::uint32_t sha1_last_word(std::uint64_t message, std::size_t size);

} // namespace esn::detail
