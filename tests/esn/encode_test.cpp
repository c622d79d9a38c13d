// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Encoding typed AMPS and TACS fields into hex text, and what the form then shows for it.

#include "esn/notations.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

struct EncodeRow {
    std::string_view buffer;
    std::string_view hex;
};

TEST(EncodeAmpsEntry, BuildsHexText) {
    const EncodeRow rows[] = {
        {"13012345678", "82BC614E"},
        {"00000000000", "00000000"},
        {"25516777215", "FFFFFFFF"},
        {"25500000000", "FF000000"},
        {"00016777215", "00FFFFFF"},
        // Hex letters typed on the row end the number, or start an exponent (E, D).
        {"1E212345678", "64BC614E"},
        {"1D200000001", "64000001"},
        {"1A200000001", "01000001"},
        {"12C00000000", "0C000000"},
        {"ABC12345678", "00BC614E"},
        {"000000001E2", "00000064"},
        // Over-range fields are not rejected: they lengthen the text.
        {"25600000000", "100000000"},
        {"00016777216", "001000000"},
        // 99999999 rounds to 100000000 in single precision.
        {"00099999999", "005F5E100"},
        {"99999999999", "3E75F5E100"},
        {"1E912345678", "3B9ACA00BC614E"},
        // Beyond the signed 32-bit range the value saturates to 7FFFFFFF.
        {"9E912345678", "7FFFFFFFBC614E"},
        {"0001E990000", "007FFFFFFF"},
        // A buffer cut short reads its missing positions as empty fields; one too long is read
        // up to position 11.
        {"", "00000000"},
        {"13", "0D000000"},
        {"130", "82000000"},
        {"1301234", "820004D2"},
        {"130123456789", "82BC614E"},
    };
    for (const EncodeRow& row : rows) {
        EXPECT_EQ(esn::encode_amps_entry(row.buffer), row.hex) << "buffer \"" << row.buffer << "\"";
    }
}

TEST(EncodeTacsEntry, BuildsHexText) {
    const EncodeRow rows[] = {
        {"14050633468", "82BC614E"},
        {"00000000000", "00000000"},
        {"63631565535", "FFFFFFFF"},
        {"63000000000", "0000003F"},
        {"00010000000", "00000040"},
        {"00630000000", "00000FC0"},
        {"00001500000", "0000F000"},
        {"00000000001", "00010000"},
        // A first field above 15 fills the two low bits of the W byte; above 63 it carries into
        // W, and only with W at 63 does the byte pass 255.
        {"16000000000", "00000010"},
        {"32000000000", "00000020"},
        {"48000000000", "00000030"},
        {"64000000000", "00000040"},
        {"99000000000", "00000063"},
        {"65630000000", "000001001"},
        {"99630000000", "000001023"},
        // Other over-range fields lengthen the text.
        {"00001665535", "FFFF10000"},
        {"00000065536", "100000000"},
        {"00000099999", "1869F0000"},
        {"00640000000", "000001000"},
        // Beyond the signed 32-bit range the value saturates to 7FFFFFFF.
        {"0000009E999", "7FFFFFFF0000"},
        {"0000001E990", "7FFFFFFF0000"},
        // Hex letters end a field's number.
        {"1A050633468", "82BC6141"},
        {"00001E00001", "00011000"},
        // Short and long buffers.
        {"", "00000000"},
        {"14", "0000000E"},
        {"1405", "0000014E"},
        {"140506", "0000614E"},
        {"1405063", "0003614E"},
        {"140506334689", "82BC614E"},
    };
    for (const EncodeRow& row : rows) {
        EXPECT_EQ(esn::encode_tacs_entry(row.buffer), row.hex) << "buffer \"" << row.buffer << "\"";
    }
}

// A typed row, as the entry loop converts it: encoded, then the hex text decoded for display.
TEST(TypedEntry, ShowsTheDecodedRows) {
    enum class Notation { amps, tacs };
    struct Row {
        Notation notation;
        std::string_view buffer;
        std::string_view hex;
        std::string_view amps;
        std::string_view tacs;
        bool bad;
    };
    const Row rows[] = {
        {Notation::amps, "13012345678", "82BC614E", "130/12345678", "14/05/06/33468", false},
        {Notation::tacs, "14050633468", "82BC614E", "130/12345678", "14/05/06/33468", false},
        {Notation::tacs, "16000000000", "00000010", "000/00000016", "16/00/00/00000", false},
        {Notation::tacs, "32000000000", "00000020", "000/00000032", "32/00/00/00000", false},
        {Notation::tacs, "48000000000", "00000030", "000/00000048", "48/00/00/00000", false},
        {Notation::tacs, "64000000000", "00000040", "000/00000064", "00/01/00/00000", false},
        {Notation::amps, "1E212345678", "64BC614E", "100/12345678", "14/05/06/25788", false},
        // A bad text still shows the fields of its first eight characters.
        {Notation::tacs, "65630000000", "000001001", "000/00000256", "00/04/00/00000", true},
        {Notation::amps, "25600000000", "100000000", "016/00000000", "00/00/00/04096", true},
        {Notation::tacs, "00001665535", "FFFF10000", "255/16715776", "00/00/01/65535", true},
        {Notation::tacs, "00000065536", "100000000", "016/00000000", "00/00/00/04096", true},
        {Notation::amps, "00099999999", "005F5E100", "000/06250000", "16/56/05/00095", true},
        {Notation::amps, "9E912345678", "7FFFFFFFBC614E", "127/16777215", "63/63/15/32767", true},
    };
    for (const Row& row : rows) {
        const bool amps = row.notation == Notation::amps;
        SCOPED_TRACE(std::string(amps ? "AMPS" : "TACS") + " buffer \"" + std::string(row.buffer) +
                     "\"");
        const std::string hex =
            amps ? esn::encode_amps_entry(row.buffer) : esn::encode_tacs_entry(row.buffer);
        EXPECT_EQ(hex, row.hex);
        EXPECT_EQ(esn::is_bad_hex(hex), row.bad);
        const esn::DecodedEsn d = esn::decode_hex_entry(hex);
        EXPECT_EQ(d.m3 + "/" + d.s8, row.amps);
        EXPECT_EQ(d.x2 + "/" + d.w2 + "/" + d.u2 + "/" + d.t5, row.tacs);
        EXPECT_EQ(d.hex, row.hex);
    }
}

} // namespace
