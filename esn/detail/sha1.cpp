// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// OpenSSL 3 marks the SHA1_* calls deprecated in favour of EVP, but EVP allocates a context for
// every digest and takes several times as long for a 7-byte input; a pseudo-ESN for every line of
// a large file is exactly that case. The calls are still part of libcrypto's supported API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "esn/detail/sha1.hpp"

#include <bit>
#include <cstring>
#include <openssl/sha.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace esn::detail {

namespace {

// A short message is padded into its one block here and handed to the block function, which
// spares SHA1_Update's buffering and SHA1_Final's padding and wiping: for a pseudo-ESN's 7 bytes
// they cost twice the block function itself. The block is written in whole 16-byte stores, as
// the block function reads it: a load that spans several smaller stores waits until they have
// all left the store buffer, which for this block took longer than hashing it.
constexpr std::size_t max_short = 15;

void pad_short_block(std::span<const std::uint8_t> data, unsigned char* block) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        (i < 8 ? low : high) |= std::uint64_t{data[i]} << (8 * (i % 8));
    }
    (data.size() < 8 ? low : high) |= std::uint64_t{0x80} << (8 * (data.size() % 8));
    const std::uint64_t bits = std::uint64_t{data.size()} * 8;
#if defined(__SSE2__)
    // x86 is little-endian: the low word holds the first eight bytes in order.
    auto* vectors = reinterpret_cast<__m128i*>(block);
    _mm_storeu_si128(vectors,
                     _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
    _mm_storeu_si128(vectors + 1, _mm_setzero_si128());
    _mm_storeu_si128(vectors + 2, _mm_setzero_si128());
    _mm_storeu_si128(vectors + 3,
                     _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(bits)), 0));
#else
    std::memset(block, 0, SHA_CBLOCK);
    for (int i = 0; i < 8; ++i) {
        block[i] = static_cast<unsigned char>(low >> (8 * i));
        block[8 + i] = static_cast<unsigned char>(high >> (8 * i));
        block[SHA_CBLOCK - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    }
#endif
}

std::array<std::uint8_t, 20> sha1_short(std::span<const std::uint8_t> data) {
    alignas(16) unsigned char block[SHA_CBLOCK];
    pad_short_block(data, block);
    SHA_CTX context;
    SHA1_Init(&context);
    SHA1_Transform(&context, block);
    // Written a word at a time for the same reason: the caller's loads of single bytes then each
    // find the one store that holds them.
    const std::uint32_t words[5] = {context.h0, context.h1, context.h2, context.h3, context.h4};
    std::array<std::uint8_t, 20> digest;
    for (int w = 0; w < 5; ++w) {
        const std::uint32_t big_endian =
            std::endian::native == std::endian::little ? __builtin_bswap32(words[w]) : words[w];
        std::memcpy(digest.data() + 4 * w, &big_endian, 4);
    }
    return digest;
}

} // namespace

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> data) {
    static_assert(SHA_DIGEST_LENGTH == 20);
    if (data.size() <= max_short) {
        return sha1_short(data);
    }
    std::array<std::uint8_t, 20> digest{};
    SHA_CTX context;
    SHA1_Init(&context);
    SHA1_Update(&context, data.data(), data.size());
    SHA1_Final(digest.data(), &context);
    return digest;
}

} // namespace esn::detail
