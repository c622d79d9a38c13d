// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The digest of short messages, padded here into one block in two words, and of longer ones,
// through the streaming calls: each side of every limit; and the last word alone of a message in a
// word, against the whole digest.
#include "esn/detail/sha1.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string hex(const std::array<std::uint8_t, 20>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST(Sha1, DigestsOnBothSidesOfTheOneBlockLimit) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {std::string("\xA1\x00\x00\x00\x92\x96\xF2", 7),
         "2d0e6efea8f8082c9703cf6636c4a2195c75b7ed"},
        {"abcdefgh", "425af12a0743502b322e93a015bcf868e324d56a"},
        {"abcdefghijklmno", "2938dcc2e3aa77987c7e5d4a0f26966706d06782"},
        {"abcdefghijklmnop", "14f3995288acd189e6e50a7af47ee7099aa682b9"},
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes(c.message.begin(), c.message.end());
        EXPECT_EQ(hex(esn::detail::sha1(bytes)), c.digest) << "length " << c.message.size();
    }
}

TEST(Sha1, LastWordOfAMessageInAWordIsTheDigestsLastFourBytes) {
    // Bits past the message's bytes must not count: they are all set here.
    const std::uint64_t message = 0xA1000000'9296F2FF;
    for (std::size_t size = 0; size <= 8; ++size) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(message >> (56 - 8 * i)));
        }
        const std::array<std::uint8_t, 20> digest = esn::detail::sha1(bytes);
        const std::uint32_t last = (std::uint32_t{digest[16]} << 24) |
                                   (std::uint32_t{digest[17]} << 16) |
                                   (std::uint32_t{digest[18]} << 8) | digest[19];
        const std::uint64_t padded =
            size == 8 ? message : message | (~std::uint64_t{0} >> (8 * size));
        EXPECT_EQ(esn::detail::sha1_last_word(padded, size), last) << "size " << size;
    }
    // The pseudo-ESN's 7 bytes, against the digest above.
    EXPECT_EQ(esn::detail::sha1_last_word(0xA10000009296F200, 7), 0x5c75b7edU);
}

} // namespace
