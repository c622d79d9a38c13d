// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The three text notations of an ESN (hex, AMPS MMM/SSSSSSSS, TACS XX/WW/UU/TTTTT) and the
// conversions between them. The hex text is the pivot: typed AMPS and TACS fields are encoded into
// a hex text, and a hex text is decoded into every field and its display text.
//
// Typed decimal fields are read in single precision, as the form always has; a field too large for
// its bits is not rejected but makes the hex text longer than eight characters (see is_bad_hex).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace esn {

// Characters of a hex text that fits 32 bits; decoding reads no more than these.
inline constexpr std::size_t hex_text_length = 8;

// The six field values of one ESN, AMPS (m, s) and TACS (x, w, u, t); bit positions are in
// esn/layout.hpp.
struct EsnFields {
    std::uint32_t m = 0;
    std::uint32_t s = 0;
    std::uint32_t x = 0;
    std::uint32_t w = 0;
    std::uint32_t u = 0;
    std::uint32_t t = 0;

    friend bool operator==(const EsnFields&, const EsnFields&) = default;
};

// A decoded ESN with the texts the form prints: each field in decimal with leading zeros to its
// width (the digit in the name), and the hex text exactly as it was given.
struct DecodedEsn {
    EsnFields fields;
    std::string m3;
    std::string s8;
    std::string x2;
    std::string w2;
    std::string u2;
    std::string t5;
    std::string hex;
};

// The decimal number at the start of text: digits, then optionally "E" or "D" and exponent digits
// (none meaning 0). Reading stops at the first character that cannot continue the number; a text
// not starting with a digit reads as 0. The result is the decimal value correctly rounded to
// single precision, infinity when it is too large.
[[nodiscard]] float leading_number(std::string_view text);

// 0-9 for "0"-"9", 10-15 for "A"-"F" and "a"-"f", 0 for any other character.
[[nodiscard]] int hex_digit_value(char c);
// The value of the text's first character; 0 for the empty text.
[[nodiscard]] int hex_digit_value(std::string_view text);

// text with "0"s put in front up to width characters; a text at or above width is unchanged.
[[nodiscard]] std::string pad_left_zero(std::string text, std::size_t width);

// Decodes the first eight characters of hex; missing characters count as 0, so a short text is
// safe. The hex text is passed on unchanged, whatever its length.
[[nodiscard]] DecodedEsn decode_hex_entry(std::string_view hex);

// The hex text of typed AMPS fields: buffer positions 1-3 hold M and 4-11 hold S, without the
// separator. Positions past the end of the buffer read as empty fields.
[[nodiscard]] std::string encode_amps_entry(std::string_view buffer);

// The hex text of typed TACS fields: buffer positions 1-2 hold X, 3-4 W, 5-6 U and 7-11 T, without
// separators. A first field above 63 carries into W rather than being rejected.
[[nodiscard]] std::string encode_tacs_entry(std::string_view buffer);

// True for a hex text built from a field that did not fit its bits; the form shows "BAD ESN!".
[[nodiscard]] constexpr bool is_bad_hex(std::string_view hex) {
    return hex.size() > hex_text_length;
}

} // namespace esn
