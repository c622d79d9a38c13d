// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Reading typed fields: decimal numbers in single precision, hex digits, zero padding, and the
// conversion of a working value to hex text.

#include "esn/detail/single_precision.hpp"
#include "esn/notations.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(LeadingNumber, ReadsDigitsAndOptionalExponent) {
    struct Row {
        std::string_view text;
        float expected;
    };
    // Expected values are float literals, so the compiler's correctly rounded conversion is the
    // reference for the rows that do not fit 24 bits.
    const Row rows[] = {
        {"", 0.0F},
        {"0", 0.0F},
        {"7", 7.0F},
        {"007", 7.0F},
        {"130", 130.0F},
        {"12345678", 12345678.0F},
        {"1E2", 100.0F},
        {"1D2", 100.0F},
        {"1E", 1.0F},
        {"1D", 1.0F},
        {"1E0", 1.0F},
        {"1E02", 100.0F},
        {"1A2", 1.0F},
        {"12C", 12.0F},
        {"1F", 1.0F},
        {"1B", 1.0F},
        {"A12", 0.0F},
        {"E2", 0.0F},
        {"D2", 0.0F},
        // The exponent ends at the first non-digit, including a second exponent letter.
        {"1E2F", 100.0F},
        {"1E2E3", 100.0F},
        {"1ED2", 1.0F},
        // Only upper-case letters mark an exponent; the keyboard admits no lower case anyway.
        {"1e2", 1.0F},
        {"1d2", 1.0F},
        // Past 2^24 single precision rounds: ties go to even.
        {"16777215", 16777215.0F},
        {"16777216", 16777216.0F},
        {"16777217", 16777216.0F},
        {"16777219", 16777220.0F},
        {"99999999", 100000000.0F},
        {"123456789E10", 123456789E10F},
        {"9E9", 9E9F},
        {"34E37", 34E37F},
        {"35E37", infinity},
        {"1E99", infinity},
        {"9E999", infinity},
        {"1E99999999999999999999", infinity},
        {"0E99", 0.0F},
        {"0000000000000000000000000000003", 3.0F},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(esn::leading_number(row.text), row.expected) << "text \"" << row.text << "\"";
    }
}

TEST(HexDigitValue, MapsHexCharactersAndGivesZeroForOthers) {
    struct Row {
        char c;
        int expected;
    };
    // The neighbours of each character range check that the ranges end where they should.
    const Row rows[] = {
        {'0', 0},  {'1', 1},  {'9', 9},  {'A', 10}, {'B', 11}, {'C', 12}, {'D', 13}, {'E', 14},
        {'F', 15}, {'a', 10}, {'b', 11}, {'c', 12}, {'d', 13}, {'e', 14}, {'f', 15}, {'/', 0},
        {':', 0},  {'@', 0},  {'G', 0},  {'`', 0},  {'g', 0},  {' ', 0},  {'\0', 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(esn::hex_digit_value(row.c), row.expected)
            << "character code " << static_cast<int>(row.c);
    }
}

TEST(HexDigitValue, ReadsTheFirstCharacterOfAText) {
    EXPECT_EQ(esn::hex_digit_value(std::string_view{}), 0);
    EXPECT_EQ(esn::hex_digit_value("B"), 11);
    EXPECT_EQ(esn::hex_digit_value("f"), 15);
    EXPECT_EQ(esn::hex_digit_value("7"), 7);
}

TEST(PadLeftZero, WidensOnlyShorterTexts) {
    struct Row {
        std::string text;
        std::size_t width;
        std::string expected;
    };
    const Row rows[] = {
        {"7", 3, "007"},      {"", 2, "00"},
        {"123", 3, "123"},    {"12345", 3, "12345"},
        {"x", 0, "x"},        {"BC614E", 6, "BC614E"},
        {"4D2", 6, "0004D2"}, {"F", 2, "0F"},
        {"", 0, ""},          {"7FFFFFFF", 6, "7FFFFFFF"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(esn::pad_left_zero(row.text, row.width), row.expected)
            << "text \"" << row.text << "\" width " << row.width;
    }
}

TEST(ToInt32Rounded, RoundsToNearestAndSaturatesOutOfRange) {
    constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
    struct Row {
        float value;
        std::int32_t expected;
    };
    const Row rows[] = {
        {0.0F, 0},
        {2.4F, 2},
        {2.6F, 3},
        {16777216.0F, 16777216},
        // The largest float below 2^31 still converts exactly.
        {2147483520.0F, 2147483520},
        {2147483648.0F, int_max},
        {9E9F, int_max},
        {infinity, int_max},
        {-2147483648.0F, int_min},
        {-9E9F, int_min},
        {-infinity, int_min},
        {std::nanf(""), 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(esn::detail::to_int32_rounded(row.value), row.expected) << "value " << row.value;
    }
}

TEST(HexText, IsUpperCaseWithoutLeadingZeros) {
    struct Row {
        float value;
        std::string_view expected;
    };
    const Row rows[] = {
        {0.0F, "0"},
        {15.0F, "F"},
        {16.0F, "10"},
        {130.0F, "82"},
        {12345678.0F, "BC614E"},
        {100000000.0F, "5F5E100"},
        {4294967040.0F, "7FFFFFFF"},
        {infinity, "7FFFFFFF"},
        {std::nanf(""), "0"},
        {-1.0F, "FFFFFFFF"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(esn::detail::hex_text(row.value), row.expected) << "value " << row.value;
    }
}

} // namespace
