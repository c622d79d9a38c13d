// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The strict typed layer: every notation both ways, the MEID vectors, and every error with the
// reason a person reads.

#include "esn/ids.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using esn::ErrorKind;
using esn::FieldName;
using esn::Form;

// Checks the strict identifier layer in both directions: values are formatted and compared with
// literal texts or with simple reference code, and texts are parsed and compared with values or
// with the kind, position and wording of the error. Tables of known numbers pin down the meaning
// of each notation, while boundary and seeded random values cover the ranges between them. The
// reference helpers are plain digit-by-digit code, so they share no logic with what they check.
// The tests share only constant tables and can run in any order.
struct EsnNotations {
    std::uint32_t value;
    std::string_view hex;
    // Three digits for the top byte and eight for the low 24 bits, each part converted on its own
    // and filled with zeros. 0x82BC614E gives 0x82 = 130 and 0xBC614E = 12345678, not the decimal
    // value of the whole word.
    std::string_view decimal;
    std::string_view amps;
    // X is bits 0-5, W bits 6-11, U bits 12-15 and T the upper 16 bits. In 0x82BC614E the low half
    // 0x614E gives X 14, W 5 and U 6, and 0x82BC is T 33468.
    std::string_view tacs;
};

// Besides ordinary values, the rows sit on field edges: 0x3F fills X and 0x40 is the first value
// to carry into W, 0xF000 fills U alone, and all ones gives the maximum of every field.
const std::vector<EsnNotations> esn_notations{
    {0x82BC614E, "82BC614E", "13012345678", "130/12345678", "14/05/06/33468"},
    {0x00000000, "00000000", "00000000000", "000/00000000", "00/00/00/00000"},
    {0xFFFFFFFF, "FFFFFFFF", "25516777215", "255/16777215", "63/63/15/65535"},
    {0xCA266D8A, "CA266D8A", "20202518410", "202/02518410", "10/54/06/51750"},
    {0x8075B7ED, "8075B7ED", "12807714797", "128/07714797", "45/31/11/32885"},
    {0x0000003F, "0000003F", "00000000063", "000/00000063", "63/00/00/00000"},
    {0x00000040, "00000040", "00000000064", "000/00000064", "00/01/00/00000"},
    {0x0000F000, "0000F000", "00000061440", "000/00061440", "00/00/15/00000"},
    {0x10000000, "10000000", "01600000000", "016/00000000", "00/00/00/04096"},
};

TEST(Esn, FormatsEveryNotation) {
    for (const auto& row : esn_notations) {
        const esn::Esn id(row.value);
        SCOPED_TRACE(row.hex);
        EXPECT_EQ(id.hex().view(), row.hex);
        EXPECT_EQ(id.decimal().view(), row.decimal);
        EXPECT_EQ(id.amps().view(), row.amps);
        EXPECT_EQ(id.tacs().view(), row.tacs);
    }
}

TEST(Esn, ParsesEveryNotationBack) {
    for (const auto& row : esn_notations) {
        SCOPED_TRACE(row.hex);
        const esn::Esn expected(row.value);
        // The braced list must deduce a single element type, so every entry has to be a pair of
        // Parsed<Esn> and string_view. The last two entries go through parse_esn, which must find
        // out the notation by itself.
        for (const auto& [parsed, text] : {
                 std::pair{esn::parse_esn_hex(row.hex), row.hex},
                 std::pair{esn::parse_esn_decimal(row.decimal), row.decimal},
                 std::pair{esn::parse_esn_amps(row.amps), row.amps},
                 std::pair{esn::parse_esn_tacs(row.tacs), row.tacs},
                 std::pair{esn::parse_esn(row.decimal), row.decimal},
                 std::pair{esn::parse_esn(row.tacs), row.tacs},
             }) {
            // An assertion rather than an expectation, because the next line dereferences the
            // result. The message is built only on failure, so error() is not asked of a
            // successful parse.
            ASSERT_TRUE(parsed.ok()) << text << ": " << esn::describe(parsed.error()).view();
            EXPECT_EQ(*parsed, expected) << text;
        }
    }
}

// Uses literals only, so it fixes the bit positions independently of the formatters. Other tests
// build their expected texts from these accessors and would not notice a field taken from the
// wrong bits.
TEST(Esn, FieldsFollowTheBitLayout) {
    const esn::Esn id(0x82BC614E);
    EXPECT_EQ(id.manufacturer(), 130U);
    EXPECT_EQ(id.serial(), 12345678U);
    EXPECT_EQ(id.tacs_x(), 14U);
    EXPECT_EQ(id.tacs_w(), 5U);
    EXPECT_EQ(id.tacs_u(), 6U);
    EXPECT_EQ(id.tacs_t(), 33468U);
    EXPECT_FALSE(id.is_pseudo());
    // Only the manufacturer code counts: 0x80 (128) marks a pseudo-ESN whatever the serial number
    // is, and the neighbouring code 0x81 does not.
    EXPECT_TRUE(esn::Esn(0x80123456).is_pseudo());
    EXPECT_FALSE(esn::Esn(0x81123456).is_pseudo());
}

// Blanks and hyphens are skipped between digits, even several in a row, and the prefix may be 0x
// or 0X. Separators before the first or after the last digit are errors, as the rows " 82BC614E"
// and "82BC614E-" of NamesWhatIsWrong show.
TEST(Esn, HexAcceptsCasePrefixAndInnerSeparators) {
    for (const std::string_view text :
         {"82bc614e", "82Bc614E", "0x82BC614E", "0X82bc614e", "82 BC 61 4E", "82BC-614E",
          "82  BC--61 4E", "0x82 BC 61 4E"}) {
        const auto parsed = esn::parse_esn_hex(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << esn::describe(parsed.error()).view();
        EXPECT_EQ(parsed->value(), 0x82BC614EU) << text;
    }
}

TEST(Esn, RandomValuesSurviveEveryNotation) {
    std::mt19937 random(20260101);
    for (int i = 0; i < 5000; ++i) {
        // The generator's result type may be wider than 32 bits, but its values are not, so the
        // cast loses nothing.
        const esn::Esn id(static_cast<std::uint32_t>(random()));
        const auto hex = esn::parse_esn_hex(id.hex());
        const auto decimal = esn::parse_esn_decimal(id.decimal());
        const auto amps = esn::parse_esn_amps(id.amps());
        const auto tacs = esn::parse_esn_tacs(id.tacs());
        // All four results are checked before any is dereferenced, and the hex text identifies the
        // random value that failed.
        ASSERT_TRUE(hex && decimal && amps && tacs) << id.hex().view();
        ASSERT_EQ(*hex, id);
        ASSERT_EQ(*decimal, id) << id.decimal().view();
        ASSERT_EQ(*amps, id) << id.amps().view();
        ASSERT_EQ(*tacs, id) << id.tacs().view();
    }
}

// The hex and decimal texts leave out their check digits, which stand in fields of their own
// because each is computed over a different text and the two usually differ.
struct MeidVector {
    // An MEID has 56 bits, that is 14 hex digits, held in the low part of the word.
    std::uint64_t value;
    std::string_view hex;
    char hex_check;
    // Ten digits for the upper 32 bits and eight for the lower 24, converted separately:
    // 0xA1000000 is 2701131776 and 0x9296F2 is 9606898, written 09606898.
    std::string_view decimal;
    char decimal_check;
    // The top byte is 0x80 in every row, which is what makes is_pseudo() true for it.
    std::uint32_t pseudo_esn;
};

const std::vector<MeidVector> meid_vectors{
    {0xA10000009296F2, "A10000009296F2", 'F', "270113177609606898", '4', 0x8075B7ED},
    {0xAF0123450ABCDE, "AF0123450ABCDE", 'C', "293608736500703710", '0', 0x8016B128},
    // All 14 hex digits are decimal digits: checked in base 10, as the IMEI 490154203237518.
    {0x49015420323751, "49015420323751", '8', "122482384003290961", '5', 0x80F2BC1E},
};

TEST(Meid, FormsCheckDigitsAndPseudoEsn) {
    for (const auto& row : meid_vectors) {
        SCOPED_TRACE(row.hex);
        const esn::Meid id(row.value);
        EXPECT_EQ(id.hex().view(), row.hex);
        EXPECT_EQ(id.hex_check_digit(), row.hex_check);
        EXPECT_EQ(id.decimal().view(), row.decimal);
        EXPECT_EQ(id.decimal_check_digit(), row.decimal_check);
        EXPECT_EQ(id.pseudo_esn(), esn::Esn(row.pseudo_esn)) << id.pseudo_esn().hex().view();
        EXPECT_TRUE(id.pseudo_esn().is_pseudo());
    }
}

// A check digit may be present or absent, in either case of letter, and never becomes part of the
// value. Separators may fall at any place between digits, so grouping carries no meaning.
TEST(Meid, ParsesEveryFormOfTheSameValue) {
    for (const std::string_view text : {
             "A10000009296F2",
             "a10000009296f2",
             "A10000009296F2F",
             "A10000009296F2f",
             "0xA10000009296F2",
             "A1 00 00 00 92 96 F2 F",
             "A1000000-9296F2",
             "270113177609606898",
             "2701131776096068984",
             "27011 31776 0960 6898 4",
             "2701131776-09606898",
         }) {
        const auto parsed = esn::parse_meid(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << esn::describe(parsed.error()).view();
        EXPECT_EQ(parsed->value(), 0xA10000009296F2U) << text;
        const auto detected = esn::parse_identifier(text);
        ASSERT_TRUE(detected.ok()) << text;
        // std::get throws if the text was detected as another kind, which also fails the test.
        EXPECT_EQ(std::get<esn::Meid>(*detected), *parsed) << text;
    }
}

// 15 decimal digits are an IMEI, 16 an IMEISV; both are the MEID of their first 14 digits, as is
// a 14-digit MEID of decimal digits, which is an IMEI without its check digit. With 0x, 15 digits
// are a hex MEID's.
TEST(Imei, ReadsWhatWasGiven) {
    struct Row {
        std::string_view text;
        esn::Given given;
        // Nonzero only for an IMEISV, whose last two of 16 digits it holds: 3520990017614823 is
        // the MEID 35209900176148 with version 23.
        std::uint8_t software_version;
        // This is a property of the value, not of the text: 35209900176148 is given as an MEID,
        // yet its digits are all decimal, so is_imei() holds.
        bool imei;
    };
    for (const Row& row : std::vector<Row>{
             {"352099001761481", esn::Given::imei, 0, true},
             {"35-209900-176148-1", esn::Given::imei, 0, true},
             {"35 209900 176148 1", esn::Given::imei, 0, true},
             {"3520990017614823", esn::Given::imeisv, 23, true},
             {"35-209900-176148-99", esn::Given::imeisv, 99, true},
             {"35209900176148", esn::Given::meid, 0, true},
             {"0x352099001761481", esn::Given::meid, 0, true},
             {"3520990017614A", esn::Given::meid, 0, false},
         }) {
        const auto parsed = esn::read_identifier(row.text);
        ASSERT_TRUE(parsed.ok()) << row.text << ": " << esn::describe(parsed.error()).view();
        const esn::Meid meid = std::get<esn::Meid>(parsed->id);
        // Only 13 digits are common to all rows, since the last row ends in A where the others
        // have 8.
        EXPECT_EQ(meid.hex().view().substr(0, 13), "3520990017614") << row.text;
        EXPECT_EQ(parsed->given, row.given) << row.text;
        EXPECT_EQ(parsed->software_version, row.software_version) << row.text;
        EXPECT_EQ(meid.is_imei(), row.imei) << row.text;
        if (row.imei) {
            // Also holds for the rows whose text carries no check digit, such as the IMEISV,
            // because the digit is worked out from the value, in base 10 here.
            EXPECT_EQ(meid.hex_check_digit(), '1') << row.text;
        }
    }
    // Every other kind reads as before.
    EXPECT_EQ(esn::read_identifier("82BC614E")->given, esn::Given::esn);
    // Fifteen characters with a letter among them are a hex MEID with its check digit, while
    // fifteen decimal digits would be an IMEI.
    EXPECT_EQ(esn::read_identifier("A10000009296F2F")->given, esn::Given::meid);
    EXPECT_EQ(esn::read_identifier("270113177609606898")->given, esn::Given::meid);
}

// 32 decimal digits are an EID, in groups or not; its number mod 97 is 1, and the check digits
// it would need are those of ISO/IEC 7064 MOD 97-10 (02 to 98).
TEST(Eid, ReadsThirtyTwoDigitsWithTheirCheckDigits) {
    struct Row {
        std::string_view text;
        std::string_view number;
        // What the first 30 digits call for, which need not be what the text ends in. For 30 zeros
        // the answer is 98, but 01 leaves the same remainder of 1 (98 mod 97 = 1), so that text is
        // accepted as well.
        unsigned check_digits;
    };
    for (const Row& row : std::vector<Row>{
             {"89049032123451234512345678901235", "89049032123451234512345678901235", 35},
             {"8904 9032 1234 5123 4512 3456 7890 1235", "89049032123451234512345678901235", 35},
             {"89049032-12345123-45123456-78901235", "89049032123451234512345678901235", 35},
             {"89001012012341234012345678901224", "89001012012341234012345678901224", 24},
             // The smallest and the largest whose remainder is 1; the smallest takes 01 for 98.
             {"00000000000000000000000000000001", "00000000000000000000000000000001", 98},
             {"99999999999999999999999999999940", "99999999999999999999999999999940", 40},
         }) {
        const auto read = esn::read_identifier(row.text);
        ASSERT_TRUE(read.ok()) << row.text << ": " << esn::describe(read.error()).view();
        EXPECT_EQ(read->given, esn::Given::eid) << row.text;
        const esn::Eid eid = std::get<esn::Eid>(read->id);
        EXPECT_EQ(eid.number().view(), row.number) << row.text;
        EXPECT_EQ(eid.mod97(), 1U) << row.text;
        EXPECT_EQ(eid.expected_check_digits(), row.check_digits) << row.text;
        // The dedicated parser must accept the same groupings and give the same number as
        // detection does.
        const auto parsed = esn::parse_eid(row.text);
        ASSERT_TRUE(parsed.ok()) << row.text;
        EXPECT_EQ(*parsed, eid) << row.text;
    }
}

// Any nibble of 10 or more makes an MEID no IMEI, wherever it stands.
TEST(Imei, AnyHexLetterMakesAnMeidNoImei) {
    for (int position = 0; position < 14; ++position) {
        for (std::uint64_t nibble = 0; nibble < 16; ++nibble) {
            // Clears one nibble, counted from the low end, so position 0 is the last digit of the
            // text; the next line puts the tried nibble there. The 64-bit type of the mask
            // matters, as the shift reaches 52 bits and would overflow an int.
            const std::uint64_t value = 0x35209900176148 & ~(std::uint64_t{0xF} << (4 * position));
            const esn::Meid meid(value | (nibble << (4 * position)));
            EXPECT_EQ(meid.is_imei(), nibble < 10) << meid.hex().view();
        }
    }
}

// The manufacturer code is the upper 32 of the 56 bits and the serial number the lower 24. The
// bytes come most significant first, in the order in which the hex text is read, whatever the byte
// order of the machine.
TEST(Meid, SplitsIntoManufacturerAndSerialAndBytes) {
    const esn::Meid id(0xA10000009296F2);
    EXPECT_EQ(id.manufacturer(), 0xA1000000U);
    EXPECT_EQ(id.serial(), 0x9296F2U);
    const std::array<std::uint8_t, 7> bytes{0xA1, 0x00, 0x00, 0x00, 0x92, 0x96, 0xF2};
    EXPECT_EQ(id.bytes(), bytes);
    EXPECT_EQ(esn::Meid(0xFF02030405060708).value(), 0x02030405060708U)
        << "bits above 56 are dropped";
}

// The Luhn check digit of digits in base 10 or 16, straight from its definition: the reference
// that the word-at-a-time check digits are held against.
char luhn_reference(std::string_view digits, unsigned base) {
    // An empty text leaves the sum at 0 and gives the check digit '0'.
    unsigned sum = 0;
    bool doubled = true; // the digit next to the check digit, and every second one from there
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
        // Understands capitals only, which is how hex() and padded() write them; a lower-case
        // letter would get a wrong value. In base 10 the caller must pass decimal digits alone.
        const unsigned digit = *it <= '9' ? *it - '0' : *it - 'A' + 10;
        const unsigned value = doubled ? 2 * digit : digit;
        // Adds the two digits of the value in the given base. In base 10 a doubled 7 is 14 and
        // adds 1 + 4 = 5; in base 16 a doubled F is 30, or 1E, and adds 1 + 14 = 15. A digit that
        // is not doubled adds itself.
        sum += value / base + value % base;
    }
    // The check digit lifts the sum to a multiple of the base. The outer remainder is needed when
    // the sum already is one: base - 0 would otherwise index one past the last digit of the base.
    return "0123456789ABCDEF"[(base - sum % base) % base];
}

TEST(Luhn, CheckDigitsOfKnownNumbers) {
    struct Row {
        std::uint64_t meid;
        char hex_check;
        char decimal_check;
    };
    for (const auto& row : std::vector<Row>{
             {0x49015420323751, '8', '5'}, // an IMEI's first 14 digits: base 10
             {0xA10000009296F2, 'F', '4'}, // 270113177609606898 in decimal
             {0xAF0123450ABCDE, 'C', '0'},
             {0, '0', '0'},
         }) {
        const esn::Meid id(row.meid);
        EXPECT_EQ(id.hex_check_digit(), row.hex_check) << id.hex().view();
        EXPECT_EQ(id.decimal_check_digit(), row.decimal_check) << id.decimal().view();
        // The reference is held to the same literals as the class, since later tests take its
        // answer as the expected one. is_imei() chooses the base because an MEID of decimal digits
        // only is checked in base 10.
        EXPECT_EQ(luhn_reference(id.hex().view(), id.is_imei() ? 10 : 16), row.hex_check);
        EXPECT_EQ(luhn_reference(id.decimal().view(), 10), row.decimal_check);
    }
    // From the right the digits add 2, 7, 7, 9, 6, 7, 4, 9, 9 and 7, which makes 67, and 3 more
    // reach 70.
    EXPECT_EQ(luhn_reference("7992739871", 10), '3');
}

// The notations are formatted a word at a time; std::to_chars is the reference, on the values at
// every digit boundary of each field and on random ones.
std::string padded(std::uint64_t value, int base, std::size_t width) {
    // Large enough for any 64-bit value in the bases used here, 20 digits in base 10 and 16 in
    // base 16, so std::to_chars cannot run out of room.
    std::array<char, 24> digits{};
    // std::to_chars writes no terminating zero, so the end pointer alone tells where the text
    // stops.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, base).ptr;
    std::string text(digits.data(), end);
    for (char& c : text) {
        // std::to_chars writes hex letters in lower case, but the notations use capitals. The cast
        // to unsigned char keeps the argument in the range std::toupper accepts.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The minimum keeps the unsigned subtraction from wrapping when the text is longer than the
    // width. Such a text is returned whole, so an oversized value shows up as a mismatch instead
    // of being cut.
    return std::string(width - std::min(width, text.size()), '0') + text;
}

// Gives the two ends of the range and both sides of every power of 10 and 16 within it, where the
// number of digits changes. The maximum must be at least 1, or max - 1 would wrap. Values may
// repeat, which costs only time.
std::vector<std::uint64_t> boundaries(std::uint64_t max) {
    std::vector<std::uint64_t> values{0, 1, max, max - 1};
    // Comparing with max / 10 keeps power * 10 within the maximum and free of overflow. For 255
    // the rounds with 1 and 10 add 9, 10, 99 and 100, and 100 ends the loop because 255 / 10 is
    // 25.
    for (std::uint64_t power = 1; power <= max / 10; power *= 10) {
        values.insert(values.end(), {power * 10 - 1, power * 10});
    }
    // The same in base 16: for 255 only the round with 1 runs and adds 15 and 16.
    for (std::uint64_t power = 1; power <= max / 16; power *= 16) {
        values.insert(values.end(), {power * 16 - 1, power * 16});
    }
    return values;
}

TEST(Esn, NotationsMatchStandardFormatting) {
    std::vector<std::uint32_t> values;
    for (const std::uint64_t manufacturer : boundaries(255)) {
        for (const std::uint64_t serial : boundaries(0xFFFFFF)) {
            // Every boundary of the code is paired with every boundary of the serial number, so a
            // carry from one field into the other would show.
            values.push_back(static_cast<std::uint32_t>((manufacturer << 24) | serial));
        }
    }
    for (const std::uint64_t t : boundaries(0xFFFF)) {
        // T is the upper half; the low half is all ones, which holds X, W and U at their maximum
        // beside each boundary of T.
        values.push_back(static_cast<std::uint32_t>(t << 16) | 0xFFFF);
    }
    std::mt19937 random(31);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<std::uint32_t>(random()));
    }
    for (const std::uint32_t value : values) {
        const esn::Esn id(value);
        SCOPED_TRACE(value);
        // Built from the object's own fields, so this checks how they are written, not how they
        // are split; FieldsFollowTheBitLayout covers the split.
        const std::string decimal = padded(id.manufacturer(), 10, 3) + padded(id.serial(), 10, 8);
        ASSERT_EQ(id.hex().view(), padded(value, 16, 8));
        ASSERT_EQ(id.decimal().view(), decimal);
        // AMPS notation has the same eleven digits as the decimal form, with a slash after the
        // third.
        ASSERT_EQ(id.amps().view(), decimal.substr(0, 3) + "/" + decimal.substr(3));
        ASSERT_EQ(id.tacs().view(), padded(id.tacs_x(), 10, 2) + "/" + padded(id.tacs_w(), 10, 2) +
                                        "/" + padded(id.tacs_u(), 10, 2) + "/" +
                                        padded(id.tacs_t(), 10, 5));
    }
}

// Both check digits are computed from the value, not from its text: the Luhn scheme over the
// formatted text is the reference, also for values whose hex digits are all decimal.
TEST(Meid, FormsAndCheckDigitsMatchTheirDefinitions) {
    std::vector<std::uint64_t> values;
    for (const std::uint64_t manufacturer : boundaries(0xFFFFFFFF)) {
        for (const std::uint64_t serial : boundaries(0xFFFFFF)) {
            // The serial number takes exactly the 24 bits that the shift frees, and the 64-bit
            // type holds the 56 bits of the result.
            values.push_back((manufacturer << 24) | serial);
        }
    }
    std::mt19937_64 random(57);
    for (int i = 0; i < 20000; ++i) {
        // Without the mask a value could have up to 16 hex digits, and padded() would return more
        // than the 14 that hex() writes.
        values.push_back(random() & esn::Meid::max_value);
        std::uint64_t all_decimal = 0;
        for (int digit = 0; digit < 14; ++digit) {
            // Appends one nibble from 0 to 9 per round, so digits 4 and 9 make 0x49. A plain
            // random value has only decimal digits about once in 700 tries, which would leave the
            // base 10 check digit barely covered.
            all_decimal = all_decimal * 16 + random() % 10;
        }
        values.push_back(all_decimal);
    }
    for (const std::uint64_t value : values) {
        const esn::Meid id(value);
        SCOPED_TRACE(value);
        const std::string hex = padded(value, 16, 14);
        const std::string decimal = padded(id.manufacturer(), 10, 10) + padded(id.serial(), 10, 8);
        ASSERT_EQ(id.hex().view(), hex);
        ASSERT_EQ(id.decimal().view(), decimal);
        // Decided from the reference text and not by is_imei(), so a wrong choice of base inside
        // the class is caught.
        const bool all_decimal = hex.find_first_not_of("0123456789") == std::string::npos;
        ASSERT_EQ(id.hex_check_digit(), luhn_reference(hex, all_decimal ? 10 : 16));
        ASSERT_EQ(id.decimal_check_digit(), luhn_reference(decimal, 10));
    }
}

// Bare hex of 8 and 14 digits is parsed a word at a time: every byte in every place, against
// what a hex digit is.
TEST(Identifier, BareHexTakesEveryHexDigitAndNothingElse) {
    // One text has its digits rising and the other falling, so a digit read from the wrong place
    // changes the value.
    for (const std::string_view base : {"0123456789ABCDEF", "FEDCBA98765432fedcba"}) {
        for (const std::size_t length : {std::size_t{8}, std::size_t{14}}) {
            for (std::size_t position = 0; position < length; ++position) {
                // Separators must fail here too, since each takes the place of a digit: a blank
                // leaves 7 or 13 digits, and a slash splits the text into fields. An x after the
                // leading 0 becomes a prefix with only 6 or 12 digits behind it.
                for (int byte = 0; byte < 256; ++byte) {
                    std::string text(base.substr(0, length));
                    text[position] = static_cast<char>(byte);
                    const auto parsed = esn::parse_identifier(text);
                    // The byte stays an int from 0 to 255, as std::isxdigit requires; a negative
                    // char would be outside its domain.
                    const bool hex = std::isxdigit(byte) != 0;
                    ASSERT_EQ(parsed.ok(), hex) << "byte " << byte << " at " << position;
                    if (!hex) {
                        // There is no value to compare, and std::stoull would stop at the bad
                        // character or throw.
                        continue;
                    }
                    const std::uint64_t expected = std::stoull(text, nullptr, 16);
                    if (length == 8) {
                        ASSERT_EQ(std::get<esn::Esn>(*parsed).value(), expected) << text;
                    } else {
                        ASSERT_EQ(std::get<esn::Meid>(*parsed).value(), expected) << text;
                    }
                }
            }
        }
    }
}

// The number of digits picks the kind: 8 are a hex ESN, 11 a decimal one, 14 a hex MEID, 15
// decimal digits an IMEI, and 18 or 19 a decimal MEID. Slashes mean AMPS or TACS notation instead,
// and a 0x prefix is allowed before hex.
TEST(Identifier, DetectsTheKindFromTheText) {
    struct Row {
        std::string_view text;
        bool is_esn;
        std::uint64_t value;
    };
    for (const auto& row : std::vector<Row>{
             {"82BC614E", true, 0x82BC614E},
             {"0x82bc614e", true, 0x82BC614E},
             {"12345678", true, 0x12345678}, // 8 digits are hex, even when all are decimal
             {"13012345678", true, 0x82BC614E},
             {"130/12345678", true, 0x82BC614E},
             {"14/05/06/33468", true, 0x82BC614E},
             {"A10000009296F2", false, 0xA10000009296F2},
             {"49015420323751", false, 0x49015420323751}, // 14 digits are hex
             {"490154203237518", false, 0x49015420323751},
             {"270113177609606898", false, 0xA10000009296F2},
             {"2701131776096068984", false, 0xA10000009296F2},
         }) {
        const auto parsed = esn::parse_identifier(row.text);
        ASSERT_TRUE(parsed.ok()) << row.text << ": " << esn::describe(parsed.error()).view();
        if (row.is_esn) {
            // Checked first so that a wrong kind is reported with its text rather than as an
            // exception from std::get.
            ASSERT_TRUE(std::holds_alternative<esn::Esn>(*parsed)) << row.text;
            EXPECT_EQ(std::get<esn::Esn>(*parsed).value(), row.value) << row.text;
        } else {
            ASSERT_TRUE(std::holds_alternative<esn::Meid>(*parsed)) << row.text;
            EXPECT_EQ(std::get<esn::Meid>(*parsed).value(), row.value) << row.text;
        }
    }
}

using Parser = std::function<esn::ParseError(std::string_view)>;

// The parsers return Parsed of different types; wrapping each one so that only its error remains
// gives them a common signature, which lets one table drive them all.
template <class T>
Parser error_of(esn::Parsed<T> (*parse)(std::string_view)) {
    return [parse](std::string_view text) {
        const auto parsed = parse(text);
        // A text that parses although it should not gives a default ParseError, which the
        // comparisons with the row then judge.
        return parsed.ok() ? esn::ParseError{} : parsed.error();
    };
}

struct ErrorRow {
    // A key of the parser map in the test below; a name missing there makes at() throw.
    std::string_view parser;
    std::string_view text;
    ErrorKind kind;
    // An index into the text as typed, counting prefix and separators. A field out of range is
    // placed at its first digit, so the serial number of "130/16777216" is at 4, while a wrong
    // total length is placed at 0.
    std::size_t position;
    std::string_view reason;
};

TEST(ParseError, NamesWhatIsWrong) {
    const std::map<std::string_view, Parser> parsers{
        {"hex", error_of(esn::parse_esn_hex)},    {"decimal", error_of(esn::parse_esn_decimal)},
        {"amps", error_of(esn::parse_esn_amps)},  {"tacs", error_of(esn::parse_esn_tacs)},
        {"esn", error_of(esn::parse_esn)},        {"meid", error_of(esn::parse_meid)},
        {"any", error_of(esn::parse_identifier)}, {"eid", error_of(esn::parse_eid)},
    };
    // A character that is no digit is reported ahead of a wrong length: "82BC\x01" holds four
    // digits but fails at index 4. The length decides which digits are allowed, so the A in the 16
    // characters "35209900176148A2" is not a decimal digit. Grouping moves positions: the check
    // digits of an EID are at 30 when bare and at 37 behind seven blanks.
    const std::vector<ErrorRow> rows{
        // ESN hex
        {"hex", "12G45678", ErrorKind::not_a_digit, 2, "\"G\" is not a hex digit"},
        {"hex", "82BC614", ErrorKind::wrong_length, 0,
         "wrong length: 7 digits; an ESN has 8 hex digits"},
        {"hex", "82BC614E0", ErrorKind::wrong_length, 0,
         "wrong length: 9 digits; an ESN has 8 hex digits"},
        {"hex", "", ErrorKind::wrong_length, 0, "wrong length: 0 digits; an ESN has 8 hex digits"},
        {"hex", "0x", ErrorKind::wrong_length, 0,
         "wrong length: 0 digits; an ESN has 8 hex digits"},
        {"hex", " 82BC614E", ErrorKind::not_a_digit, 0, "\" \" is not a hex digit"},
        {"hex", "82BC614E-", ErrorKind::not_a_digit, 8, "\"-\" is not a hex digit"},
        {"hex", "82BC\t614E", ErrorKind::not_a_digit, 4, "\"\\t\" is not a hex digit"},
        {"hex", "82BC\x01", ErrorKind::not_a_digit, 4, "\"\\x01\" is not a hex digit"},
        {"hex", "82BC\xC3\xA9", ErrorKind::not_a_digit, 4, "\"\\xC3\" is not a hex digit"},
        {"hex", "0x0x82BC614E", ErrorKind::not_a_digit, 3, "\"x\" is not a hex digit"},
        // ESN decimal
        {"decimal", "25616777215", ErrorKind::out_of_range, 0,
         "manufacturer code 256 is out of range 0-255"},
        {"decimal", "13016777216", ErrorKind::out_of_range, 3,
         "serial number 16777216 is out of range 0-16777215"},
        {"decimal", "1301234567", ErrorKind::wrong_length, 0,
         "wrong length: 10 digits; a decimal ESN has 11 digits"},
        {"decimal", "13012345A78", ErrorKind::not_a_digit, 8, "\"A\" is not a decimal digit"},
        {"decimal", "0x130123456", ErrorKind::not_a_digit, 1, "\"x\" is not a decimal digit"},
        // AMPS
        {"amps", "256/00000000", ErrorKind::out_of_range, 0,
         "manufacturer code 256 is out of range 0-255"},
        {"amps", "130/16777216", ErrorKind::out_of_range, 4,
         "serial number 16777216 is out of range 0-16777215"},
        {"amps", "13/12345678", ErrorKind::wrong_length, 0,
         "wrong length: 2 digits in the manufacturer code, which has 3"},
        {"amps", "130/1234567", ErrorKind::wrong_length, 4,
         "wrong length: 7 digits in the serial number, which has 8"},
        {"amps", "130/", ErrorKind::wrong_length, 4,
         "wrong length: 0 digits in the serial number, which has 8"},
        {"amps", "130/1234567x", ErrorKind::not_a_digit, 11, "\"x\" is not a decimal digit"},
        {"amps", "130 /12345678", ErrorKind::not_a_digit, 3, "\" \" is not a decimal digit"},
        {"amps", "130-12345678", ErrorKind::wrong_field_count, 0,
         "wrong number of fields: 1; AMPS has 2 separated by /, TACS 4"},
        {"amps", "130//12345678", ErrorKind::wrong_field_count, 0,
         "wrong number of fields: 3; AMPS has 2 separated by /, TACS 4"},
        // TACS
        {"tacs", "64/00/00/00000", ErrorKind::out_of_range, 0,
         "TACS field X 64 is out of range 0-63"},
        {"tacs", "00/64/00/00000", ErrorKind::out_of_range, 3,
         "TACS field W 64 is out of range 0-63"},
        {"tacs", "00/00/16/00000", ErrorKind::out_of_range, 6,
         "TACS field U 16 is out of range 0-15"},
        {"tacs", "00/00/00/65536", ErrorKind::out_of_range, 9,
         "TACS field T 65536 is out of range 0-65535"},
        {"tacs", "1/05/06/33468", ErrorKind::wrong_length, 0,
         "wrong length: 1 digit in the TACS field X, which has 2"},
        {"tacs", "14/05/06/3346", ErrorKind::wrong_length, 9,
         "wrong length: 4 digits in the TACS field T, which has 5"},
        {"tacs", "14/05/06", ErrorKind::wrong_field_count, 0,
         "wrong number of fields: 3; AMPS has 2 separated by /, TACS 4"},
        {"tacs", "14/O5/06/33468", ErrorKind::not_a_digit, 3, "\"O\" is not a decimal digit"},
        // Any ESN form
        {"esn", "A10000009296F2", ErrorKind::wrong_length, 0,
         "wrong length: 14 digits; an ESN has 8 hex or 11 decimal digits"},
        {"esn", "0x13012345678", ErrorKind::wrong_length, 0,
         "wrong length: 11 digits; an ESN has 8 hex digits"},
        {"esn", "1/2/3", ErrorKind::wrong_field_count, 0,
         "wrong number of fields: 3; AMPS has 2 separated by /, TACS 4"},
        // MEID
        {"meid", "A10000009296F2E", ErrorKind::wrong_check_digit, 14,
         "wrong check digit E, expected F"},
        {"meid", "A1 00 00 00 92 96 F2 0", ErrorKind::wrong_check_digit, 21,
         "wrong check digit 0, expected F"},
        {"meid", "2701131776096068985", ErrorKind::wrong_check_digit, 18,
         "wrong check digit 5, expected 4"},
        {"meid", "490154203237517", ErrorKind::wrong_check_digit, 14,
         "wrong check digit 7, expected 8"},
        {"meid", "429496729616777215", ErrorKind::out_of_range, 0,
         "MEID manufacturer code 4294967296 is out of range 0-4294967295"},
        {"meid", "000000000016777216", ErrorKind::out_of_range, 10,
         "MEID serial number 16777216 is out of range 0-16777215"},
        {"meid", "A10000009296G2", ErrorKind::not_a_digit, 12, "\"G\" is not a hex digit"},
        {"meid", "A10000009296F2G", ErrorKind::not_a_digit, 14, "\"G\" is not a hex digit"},
        {"meid", "27011317760960689A", ErrorKind::not_a_digit, 17, "\"A\" is not a decimal digit"},
        {"meid", "A10000009296", ErrorKind::wrong_length, 0,
         "wrong length: 12 digits; an MEID has 14 hex or 18 decimal digits, one more with its "
         "check digit"},
        {"meid", "0x270113177609606898", ErrorKind::wrong_length, 0,
         "wrong length: 18 digits; an MEID has 14 hex digits, 15 with its check digit"},
        {"meid", "A100000092 96F2 Z", ErrorKind::not_a_digit, 16, "\"Z\" is not a hex digit"},
        // Either kind
        {"any", "12345", ErrorKind::wrong_length, 0,
         "wrong length: 5 digits; an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 "
         "decimal digits (one more with its check digit), an IMEI 15 digits, an IMEISV 16, an EID "
         "32"},
        {"any", "hello", ErrorKind::not_a_digit, 0, "\"h\" is not a hex digit"},
        {"any", "12G45678", ErrorKind::not_a_digit, 2, "\"G\" is not a hex digit"},
        {"any", "1301234567X", ErrorKind::not_a_digit, 10, "\"X\" is not a decimal digit"},
        {"any", "0x13012345678", ErrorKind::wrong_length, 0,
         "wrong length: 11 digits; an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 "
         "decimal digits (one more with its check digit), an IMEI 15 digits, an IMEISV 16, an EID "
         "32"},
        {"any", "1/2/3", ErrorKind::wrong_field_count, 0,
         "wrong number of fields: 3; AMPS has 2 separated by /, TACS 4"},
        {"any", "256/00000000", ErrorKind::out_of_range, 0,
         "manufacturer code 256 is out of range 0-255"},
        // IMEI and IMEISV: the check digit of 15 decimal digits is the IMEI's; 16 are all decimal
        {"any", "352099001761482", ErrorKind::wrong_check_digit, 14,
         "wrong check digit 2, expected 1"},
        {"any", "35-209900-176148-0", ErrorKind::wrong_check_digit, 17,
         "wrong check digit 0, expected 1"},
        {"any", "35209900176148A2", ErrorKind::not_a_digit, 14, "\"A\" is not a decimal digit"},
        {"any", "0x3520990017614823", ErrorKind::wrong_length, 0,
         "wrong length: 16 digits; an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 "
         "decimal digits (one more with its check digit), an IMEI 15 digits, an IMEISV 16, an EID "
         "32"},
        // EID: 32 decimal digits, the number mod 97 is 1
        {"any", "89049032123451234512345678901236", ErrorKind::wrong_check_digits, 30,
         "wrong check digits 36, expected 35"},
        {"any", "8904 9032 1234 5123 4512 3456 7890 1253", ErrorKind::wrong_check_digits, 37,
         "wrong check digits 53, expected 35"},
        {"eid", "89001012012341234012345678901201", ErrorKind::wrong_check_digits, 30,
         "wrong check digits 01, expected 24"},
        {"any", "8904903212345123451234567890123", ErrorKind::wrong_length, 0,
         "wrong length: 31 digits; an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 "
         "decimal digits (one more with its check digit), an IMEI 15 digits, an IMEISV 16, an "
         "EID 32"},
        {"any", "890490321234512345123456789012351", ErrorKind::wrong_length, 0,
         "wrong length: 33 digits; an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 "
         "decimal digits (one more with its check digit), an IMEI 15 digits, an IMEISV 16, an "
         "EID 32"},
        {"eid", "8904903212345123451234567890123", ErrorKind::wrong_length, 0,
         "wrong length: 31 digits; an EID has 32 digits"},
        {"eid", "890490321234512345123456789012351", ErrorKind::wrong_length, 0,
         "wrong length: 33 digits; an EID has 32 digits"},
        {"any", "8904903212345123451234567890123F", ErrorKind::not_a_digit, 31,
         "\"F\" is not a decimal digit"},
        {"eid", "0x89049032123451234512345678901235", ErrorKind::not_a_digit, 1,
         "\"x\" is not a decimal digit"},
        {"any", "=1+1", ErrorKind::not_a_digit, 0, "\"=\" is not a hex digit"},
        {"any", "\"82BC614E\"", ErrorKind::not_a_digit, 0, "\"\\\"\" is not a hex digit"},
    };
    for (const auto& row : rows) {
        const std::string label = std::string(row.parser) + " \"" + std::string(row.text) + "\"";
        const esn::ParseError error = parsers.at(row.parser)(row.text);
        EXPECT_EQ(error.kind, row.kind) << label;
        EXPECT_EQ(error.position, row.position) << label;
        EXPECT_EQ(esn::describe(error).view(), row.reason) << label;
    }
}

// Reads the raw fields behind the wording, for callers that do not use describe(). Each kind of
// error is asked only for the fields that belong to it.
TEST(ParseError, CarriesTheDetailsOfEachKind) {
    const auto check = esn::parse_meid("A10000009296F2E");
    ASSERT_FALSE(check.ok());
    // The digit found in the text, against the one the first 14 digits call for on the next line.
    EXPECT_EQ(check.error().character, 'E');
    EXPECT_EQ(check.error().expected, 'F');
    EXPECT_EQ(check.error().form, Form::meid_hex);

    const auto range = esn::parse_esn_tacs("00/00/16/00000");
    ASSERT_FALSE(range.ok());
    EXPECT_EQ(range.error().field, FieldName::tacs_u);
    // The value as read from the field, one above the maximum of 15 that four bits can hold.
    EXPECT_EQ(range.error().value, 16U);

    const auto length = esn::parse_identifier("12345");
    ASSERT_FALSE(length.ok());
    EXPECT_EQ(length.error().count, 5U);
    // The parser called sets the form: parse_identifier accepts every kind, so the reason lists
    // all lengths, whereas parse_esn names only those of an ESN.
    EXPECT_EQ(length.error().form, Form::any);
}

// Whatever the bytes, no parser throws, every reason is printable ASCII, and whatever parses comes
// back unchanged through its canonical notations.
TEST(ParseError, ArbitraryBytesNeverThrowAndReasonsArePrintable) {
    // The raw output of this engine for a seed is fixed by the C++ standard, so taking remainders
    // gives the same texts on every platform, which a distribution would not promise.
    std::mt19937 random(7);
    // The G ends the \xFF escape, as it is no hex digit, and also serves as a letter just past F.
    // A letter from A to F in its place would be swallowed by the escape.
    const std::string_view alphabet = "0123456789abcdefABCDEFxX/- \t\x01\x7F\xFFG";
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 21, so the empty text is included and the 32 digits of an EID
        // cannot occur. The last branch below relies on that: with longer texts its std::get could
        // meet an EID and throw.
        std::string text(random() % 22, '0');
        for (char& c : text) {
            // One character in four is an arbitrary byte; the others come from the alphabet, so
            // that some texts get far enough to parse.
            c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
        }
        // Declared outside the assertion so that the result outlives it, and started as an error
        // because there is no identifier yet.
        esn::Parsed<esn::Identifier> parsed = esn::ParseError{};
        ASSERT_NO_THROW(parsed = esn::parse_identifier(text));
        if (!parsed.ok()) {
            const auto reason = esn::describe(parsed.error());
            ASSERT_FALSE(reason.view().empty());
            for (const char c : reason.view()) {
                // Where char is signed, bytes from 0x80 up are negative and fail the first
                // comparison; where it is unsigned, they fail the second.
                ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "reason for \"" << text << "\"";
            }
            continue;
        }
        if (const auto* id = std::get_if<esn::Esn>(&*parsed)) {
            // The result is dereferenced unchecked, which relies on hex() writing a text that its
            // own parser accepts.
            ASSERT_EQ(*esn::parse_esn_hex(id->hex()), *id) << text;
        } else {
            const auto& meid = std::get<esn::Meid>(*parsed);
            // Goes through the 18 digits without a check digit. An IMEI or IMEISV arrives here
            // too, as the MEID of its first 14 digits.
            ASSERT_EQ(*esn::parse_meid(meid.decimal()), meid) << text;
        }
    }
}

} // namespace
