// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// SHA-1 for the pseudo-ESN in the browser, where libcrypto is not at hand: the digest comes from
// the page's script (@noble/hashes, see sha1_library.js), synchronously, behind the same function
// that the native build takes from libcrypto.

#include "esn/detail/sha1.hpp"

#include <cstddef>

extern "C" void parvonite_web_sha1(const std::uint8_t* data, std::size_t size,
                                   std::uint8_t* digest);

namespace esn::detail {

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 20> digest{};
    parvonite_web_sha1(data.data(), data.size(), digest.data());
    return digest;
}

std::uint32_t sha1_last_word(std::uint64_t message, std::size_t size) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(message >> (56 - 8 * i));
    }
    const std::array<std::uint8_t, 20> digest = sha1(std::span(bytes.data(), size));
    return (std::uint32_t{digest[16]} << 24) | (std::uint32_t{digest[17]} << 16) |
           (std::uint32_t{digest[18]} << 8) | digest[19];
}

} // namespace esn::detail
