// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Decoding a hex text into the fields and texts of all three notations.

#include "esn/notations.hpp"
#include "esn/print.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

std::string amps_of(const esn::DecodedEsn& d) {
    return d.m3 + "/" + d.s8;
}
std::string tacs_of(const esn::DecodedEsn& d) {
    return d.x2 + "/" + d.w2 + "/" + d.u2 + "/" + d.t5;
}

TEST(DecodeHexEntry, GivesFieldsAndPaddedTexts) {
    struct Row {
        std::string_view hex;
        esn::EsnFields fields;
        std::string_view amps;
        std::string_view tacs;
    };
    const Row rows[] = {
        {"82BC614E", {130, 12345678, 14, 5, 6, 33468}, "130/12345678", "14/05/06/33468"},
        {"82bc614e", {130, 12345678, 14, 5, 6, 33468}, "130/12345678", "14/05/06/33468"},
        {"82Bc614e", {130, 12345678, 14, 5, 6, 33468}, "130/12345678", "14/05/06/33468"},
        {"00000000", {0, 0, 0, 0, 0, 0}, "000/00000000", "00/00/00/00000"},
        {"FFFFFFFF", {255, 16777215, 63, 63, 15, 65535}, "255/16777215", "63/63/15/65535"},
        {"ffffffff", {255, 16777215, 63, 63, 15, 65535}, "255/16777215", "63/63/15/65535"},
        // The TACS fields around their bit boundaries.
        {"0000000F", {0, 15, 15, 0, 0, 0}, "000/00000015", "15/00/00/00000"},
        {"00000010", {0, 16, 16, 0, 0, 0}, "000/00000016", "16/00/00/00000"},
        {"0000003F", {0, 63, 63, 0, 0, 0}, "000/00000063", "63/00/00/00000"},
        {"00000040", {0, 64, 0, 1, 0, 0}, "000/00000064", "00/01/00/00000"},
        {"00000FC0", {0, 4032, 0, 63, 0, 0}, "000/00004032", "00/63/00/00000"},
        {"00001000", {0, 4096, 0, 0, 1, 0}, "000/00004096", "00/00/01/00000"},
        {"0000F000", {0, 61440, 0, 0, 15, 0}, "000/00061440", "00/00/15/00000"},
        {"00010000", {0, 65536, 0, 0, 0, 1}, "000/00065536", "00/00/00/00001"},
        // The AMPS fields around theirs.
        {"00FFFFFF", {0, 16777215, 63, 63, 15, 255}, "000/16777215", "63/63/15/00255"},
        {"01000000", {1, 0, 0, 0, 0, 256}, "001/00000000", "00/00/00/00256"},
        {"FF000000", {255, 0, 0, 0, 0, 65280}, "255/00000000", "00/00/00/65280"},
        // Only the first eight characters are read; the rest only makes the text bad.
        {"100000000", {16, 0, 0, 0, 0, 4096}, "016/00000000", "00/00/00/04096"},
        {"FFFF10000", {255, 16715776, 0, 0, 1, 65535}, "255/16715776", "00/00/01/65535"},
        {"82BC614EFFFF", {130, 12345678, 14, 5, 6, 33468}, "130/12345678", "14/05/06/33468"},
        // Missing characters count as "0" digits, so a short text is read as if padded on the
        // right; characters that are no hex digit count as 0 as well.
        {"82BC", {130, 12320768, 0, 0, 0, 33468}, "130/12320768", "00/00/00/33468"},
        {"", {0, 0, 0, 0, 0, 0}, "000/00000000", "00/00/00/00000"},
        {"G000000Z", {0, 0, 0, 0, 0, 0}, "000/00000000", "00/00/00/00000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("hex \"" + std::string(row.hex) + "\"");
        const esn::DecodedEsn d = esn::decode_hex_entry(row.hex);
        EXPECT_EQ(d.fields, row.fields);
        EXPECT_EQ(amps_of(d), row.amps);
        EXPECT_EQ(tacs_of(d), row.tacs);
        EXPECT_EQ(d.hex, row.hex);
    }
}

TEST(DecodeHexEntry, ReadsOnlyTheGivenCharacters) {
    // The view ends before the buffer does: what lies beyond it must not be read.
    const std::string buffer = "82BCFFFF";
    const esn::DecodedEsn d = esn::decode_hex_entry(std::string_view(buffer).substr(0, 4));
    EXPECT_EQ(d.fields, esn::decode_hex_entry("82BC0000").fields);
    EXPECT_EQ(d.hex, "82BC");
}

TEST(IsBadHex, FlagsOnlyTextsLongerThanEightCharacters) {
    struct Row {
        std::string_view hex;
        bool bad;
    };
    const Row rows[] = {
        {"82BC614E", false}, {"1000000", false},  {"", false},
        {"100000000", true}, {"FFFF10000", true}, {"7FFFFFFF00000000", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(esn::is_bad_hex(row.hex), row.bad) << "hex \"" << row.hex << "\"";
    }
}

} // namespace
