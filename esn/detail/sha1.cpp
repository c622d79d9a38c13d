// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// OpenSSL 3 marks the SHA1_* calls deprecated in favour of EVP, but EVP allocates a context for
// every digest and takes several times as long for a 7-byte input; a pseudo-ESN for every line of
// a large file is exactly that case. The calls are still part of libcrypto's supported API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "esn/detail/sha1.hpp"

#include <bit>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <openssl/opensslv.h>
#include <openssl/sha.h>
#include <stdexcept>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace esn::detail {

namespace {

// libcrypto is loaded at the first digest rather than at the program's start: most runs of a
// list converter meet no MEID, and loading and relocating libcrypto takes half a millisecond,
// longer than converting a hundred thousand ESNs.
struct Crypto {
    decltype(&SHA1_Transform) transform;
    decltype(&SHA1_Init) init;
    decltype(&SHA1_Update) update;
    decltype(&SHA1_Final) final;
};

#define ESN_TEXT_OF(x) #x
#define ESN_TEXT(x) ESN_TEXT_OF(x)
// The name the library is linked by, for the version of the headers built against.
constexpr const char* crypto_library = "libcrypto.so." ESN_TEXT(OPENSSL_SHLIB_VERSION);
#undef ESN_TEXT
#undef ESN_TEXT_OF

Crypto load_crypto() {
    // Kept for the life of the process, as a library linked in is.
    void* library = ::dlopen(crypto_library, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw std::runtime_error(std::string("cannot load the SHA-1 library: ") + ::dlerror());
    }
    const auto find = [&](auto& function, const char* name) {
        void* address = ::dlsym(library, name);
        if (address == nullptr) {
            throw std::runtime_error(std::string("the SHA-1 library ") + crypto_library +
                                     " has no " + name);
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    Crypto crypto{};
    find(crypto.transform, "SHA1_Transform");
    find(crypto.init, "SHA1_Init");
    find(crypto.update, "SHA1_Update");
    find(crypto.final, "SHA1_Final");
    return crypto;
}

// Loaded once for every thread: the functions of a library that stays loaded, which no one
// changes.
const Crypto& crypto() {
    static const Crypto loaded = load_crypto();
    return loaded;
}

// A short message is padded into its one block here and handed to the block function, which
// spares SHA1_Update's buffering and SHA1_Final's padding and wiping: for a pseudo-ESN's 7 bytes
// they cost twice the block function itself. The block is written in whole 16-byte stores, as
// the block function reads it: a load that spans several smaller stores waits until they have
// all left the store buffer, which for this block took longer than hashing it.
constexpr std::size_t max_short = 15;

// The one block of a message of at most 15 bytes, its 0x80 included: the first 16 bytes as two
// words whose low byte comes first, then zeros, then the length in bits.
void store_block(unsigned char* block, std::uint64_t low, std::uint64_t high, std::size_t size) {
    const std::uint64_t bits = std::uint64_t{size} * 8;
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

void pad_short_block(std::span<const std::uint8_t> data, unsigned char* block) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        (i < 8 ? low : high) |= std::uint64_t{data[i]} << (8 * (i % 8));
    }
    (data.size() < 8 ? low : high) |= std::uint64_t{0x80} << (8 * (data.size() % 8));
    store_block(block, low, high, data.size());
}

// The five words of the state after hashing the one block, from SHA-1's initial values as
// SHA1_Init sets them. They are written here in one 16-byte store and one 4-byte one, as the block
// function loads them, which also spares the call; the block function reads nothing else of the
// context.
std::array<std::uint32_t, 5> hash_block(const unsigned char* block) {
    SHA_CTX context;
    constexpr std::uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                          0xC3D2E1F0};
    static_assert(offsetof(SHA_CTX, h0) == 0 && offsetof(SHA_CTX, h3) == 12 &&
                  offsetof(SHA_CTX, h4) == 16);
    std::memcpy(&context, initial, 16);
    context.h4 = initial[4];
    crypto().transform(&context, block);
    return {context.h0, context.h1, context.h2, context.h3, context.h4};
}

std::array<std::uint8_t, 20> sha1_short(std::span<const std::uint8_t> data) {
    alignas(16) unsigned char block[SHA_CBLOCK];
    pad_short_block(data, block);
    // Written a word at a time for the same reason: the caller's loads of single bytes then each
    // find the one store that holds them.
    const std::array<std::uint32_t, 5> words = hash_block(block);
    std::array<std::uint8_t, 20> digest;
    for (int w = 0; w < 5; ++w) {
        const std::uint32_t big_endian =
            std::endian::native == std::endian::little ? __builtin_bswap32(words[w]) : words[w];
        std::memcpy(digest.data() + 4 * w, &big_endian, 4);
    }
    return digest;
}

} // namespace

std::uint32_t sha1_last_word(std::uint64_t message, std::size_t size) {
    // The block's first 16 bytes as two big-endian words: the message, then the 0x80 after it.
    const std::uint64_t kept = size >= 8 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (8 * size));
    std::uint64_t first = message & kept;
    std::uint64_t second = 0;
    (size < 8 ? first : second) |= std::uint64_t{0x80} << (56 - 8 * (size % 8));
    alignas(16) unsigned char block[SHA_CBLOCK];
    store_block(block, __builtin_bswap64(first), __builtin_bswap64(second), size);
    // The digest's last 4 bytes are the last word of the state, most significant first.
    return hash_block(block)[4];
}

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> data) {
    static_assert(SHA_DIGEST_LENGTH == 20);
    if (data.size() <= max_short) {
        return sha1_short(data);
    }
    std::array<std::uint8_t, 20> digest{};
    SHA_CTX context;
    const Crypto& functions = crypto();
    functions.init(&context);
    functions.update(&context, data.data(), data.size());
    functions.final(digest.data(), &context);
    return digest;
}

} // namespace esn::detail
