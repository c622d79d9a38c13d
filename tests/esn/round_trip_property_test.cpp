// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Every 32-bit ESN survives the trip through all three notations. The expected fields come from
// shifts and masks written out here, independent of the library's layout table.

#include "esn/notations.hpp"
#include "esn/print.hpp"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

esn::EsnFields reference_fields(std::uint32_t v) {
    return {v >> 24, v & 0xFFFFFFU, v & 0x3FU, (v >> 6) & 0x3FU, (v >> 12) & 0xFU, v >> 16};
}

std::string formatted(const char* format, auto... values) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, values...);
    return std::string(text, static_cast<std::size_t>(n));
}

testing::AssertionResult round_trips(std::uint32_t esn) {
    const esn::EsnFields f = reference_fields(esn);
    const std::string hex = formatted("%08X", esn);
    const std::string amps = formatted("%03u%08u", f.m, f.s);
    const std::string tacs = formatted("%02u%02u%02u%05u", f.x, f.w, f.u, f.t);

    const esn::DecodedEsn upper = esn::decode_hex_entry(hex);
    if (upper.fields != f) {
        return testing::AssertionFailure()
               << hex << " decodes to " << testing::PrintToString(upper.fields) << ", expected "
               << testing::PrintToString(f);
    }
    if (upper.m3 + upper.s8 != amps || upper.x2 + upper.w2 + upper.u2 + upper.t5 != tacs) {
        return testing::AssertionFailure()
               << hex << " shows AMPS " << upper.m3 << "/" << upper.s8 << " TACS " << upper.x2
               << "/" << upper.w2 << "/" << upper.u2 << "/" << upper.t5;
    }
    const std::string lower = formatted("%08x", esn);
    if (esn::decode_hex_entry(lower).fields != f) {
        return testing::AssertionFailure() << lower << " decodes unlike " << hex;
    }
    if (const std::string back = esn::encode_amps_entry(amps); back != hex) {
        return testing::AssertionFailure()
               << "AMPS " << amps << " encodes to " << back << ", expected " << hex;
    }
    if (const std::string back = esn::encode_tacs_entry(tacs); back != hex) {
        return testing::AssertionFailure()
               << "TACS " << tacs << " encodes to " << back << ", expected " << hex;
    }
    return testing::AssertionSuccess();
}

std::vector<std::uint32_t> boundary_values() {
    std::vector<std::uint32_t> values{0, 0xFFFFFFFFU};
    for (int k = 0; k < 32; ++k) {
        const std::uint32_t power = std::uint32_t{1} << k;
        values.push_back(power);
        values.push_back(power - 1);
    }
    // Each field at its minimum, at one and at its maximum, in every combination: the AMPS
    // fields, then the TACS fields.
    const auto three = [](std::uint32_t max) { return std::vector<std::uint32_t>{0, 1, max}; };
    for (std::uint32_t m : three(0xFF)) {
        for (std::uint32_t s : three(0xFFFFFF)) {
            values.push_back(m << 24 | s);
        }
    }
    for (std::uint32_t t : three(0xFFFF)) {
        for (std::uint32_t u : three(0xF)) {
            for (std::uint32_t w : three(0x3F)) {
                for (std::uint32_t x : three(0x3F)) {
                    values.push_back(t << 16 | u << 12 | w << 6 | x);
                }
            }
        }
    }
    return values;
}

TEST(RoundTrip, BoundaryValues) {
    for (std::uint32_t esn : boundary_values()) {
        ASSERT_TRUE(round_trips(esn));
    }
}

// The random values are split into shards so that ctest -j runs them side by side.
class RoundTripRandom : public testing::TestWithParam<unsigned> {};

TEST_P(RoundTripRandom, RandomValues) {
    constexpr int values_per_shard = 1 << 17;
    std::mt19937 random(20261222U + GetParam());
    for (int i = 0; i < values_per_shard; ++i) {
        ASSERT_TRUE(round_trips(static_cast<std::uint32_t>(random())));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RoundTripRandom, testing::Range(0U, 8U));

} // namespace
