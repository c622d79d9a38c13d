// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// OpenSSL 3 marks the SHA1_* calls deprecated in favour of EVP, but EVP allocates a context for
// every digest and takes several times as long for a 7-byte input; a pseudo-ESN for every line of
// a large file is exactly that case. The calls are still part of libcrypto's supported API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "esn/detail/sha1.hpp"

#include <openssl/sha.h>

namespace esn::detail {

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> data) {
    static_assert(SHA_DIGEST_LENGTH == 20);
    std::array<std::uint8_t, 20> digest{};
    SHA_CTX context;
    SHA1_Init(&context);
    SHA1_Update(&context, data.data(), data.size());
    SHA1_Final(digest.data(), &context);
    return digest;
}

} // namespace esn::detail
