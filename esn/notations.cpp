// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esn/notations.hpp"

#include "esn/detail/single_precision.hpp"
#include "esn/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace esn {
namespace {

constexpr int bits_per_hex_digit = 4;
constexpr std::size_t hex_digits_per_byte = 2;

constexpr std::size_t hex_digits_of(layout::Field field) {
    return static_cast<std::size_t>(field.width_bits / bits_per_hex_digit);
}

// The encoders write each field's hex digits straight into place, which holds only for this
// layout: M and T each own whole leading digits, U owns digit 5, and X's upper two bits share the
// byte of digits 6 and 7 with W.
static_assert(layout::tacs_x.low_bit == 0 && layout::tacs_x.width_bits == 6);
static_assert(layout::tacs_w.low_bit == layout::tacs_x.width_bits);
static_assert(layout::tacs_u.low_bit == 12 && layout::tacs_u.width_bits == bits_per_hex_digit);
static_assert(layout::tacs_t.low_bit == 16 && hex_digits_of(layout::tacs_t) == 4);
static_assert(layout::manufacturer.low_bit == layout::serial.width_bits);

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// Buffer positions first..last, counted from 1 and cut short at the end of the buffer.
std::string_view field_text(std::string_view buffer, std::size_t first, std::size_t last) {
    if (first > buffer.size()) {
        return {};
    }
    const std::size_t end = std::min(last, buffer.size());
    return buffer.substr(first - 1, end - (first - 1));
}

std::string decimal_text(std::uint32_t value, std::size_t width) {
    return pad_left_zero(std::to_string(value), width);
}

} // namespace

float leading_number(std::string_view text) {
    std::size_t pos = 0;
    const auto take_digits = [&](std::string& into) {
        while (pos < text.size() && is_decimal_digit(text[pos])) {
            into.push_back(text[pos++]);
        }
    };

    std::string number;
    take_digits(number);
    if (number.empty()) {
        return 0.0F;
    }
    // strtof rounds correctly and turns overflow into infinity; the text given to it is only
    // digits and "E", so neither the locale nor hex-float syntax can change its meaning.
    number.push_back('E');
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'D')) {
        ++pos;
        take_digits(number);
    }
    if (number.back() == 'E') {
        number.push_back('0');
    }
    return std::strtof(number.c_str(), nullptr);
}

int hex_digit_value(char c) {
    if (is_decimal_digit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

int hex_digit_value(std::string_view text) {
    return text.empty() ? 0 : hex_digit_value(text[0]);
}

std::string pad_left_zero(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

DecodedEsn decode_hex_entry(std::string_view hex) {
    std::uint32_t esn = 0;
    for (std::size_t k = 0; k < hex_text_length; ++k) {
        const int digit = hex_digit_value(field_text(hex, k + 1, k + 1));
        esn = (esn << bits_per_hex_digit) | static_cast<std::uint32_t>(digit);
    }

    DecodedEsn decoded;
    EsnFields& f = decoded.fields;
    f.m = layout::manufacturer.get(esn);
    f.s = layout::serial.get(esn);
    f.x = layout::tacs_x.get(esn);
    f.w = layout::tacs_w.get(esn);
    f.u = layout::tacs_u.get(esn);
    f.t = layout::tacs_t.get(esn);

    decoded.m3 = decimal_text(f.m, 3);
    decoded.s8 = decimal_text(f.s, 8);
    decoded.x2 = decimal_text(f.x, 2);
    decoded.w2 = decimal_text(f.w, 2);
    decoded.u2 = decimal_text(f.u, 2);
    decoded.t5 = decimal_text(f.t, 5);
    decoded.hex = std::string(hex);
    return decoded;
}

std::string encode_amps_entry(std::string_view buffer) {
    const float m = leading_number(field_text(buffer, 1, 3));
    const float s = leading_number(field_text(buffer, 4, 11));
    return pad_left_zero(detail::hex_text(m), hex_digits_of(layout::manufacturer)) +
           pad_left_zero(detail::hex_text(s), hex_digits_of(layout::serial));
}

std::string encode_tacs_entry(std::string_view buffer) {
    // Digits 6 and 7 form one byte holding W shifted left by two bits; the upper part of X fills
    // its two low bits and the rest of X is digit 8. An X above 63 therefore carries into W
    // instead of lengthening the text, until that byte passes 255.
    constexpr float digit_span = 1 << bits_per_hex_digit;
    constexpr float w_scale = 1 << (layout::tacs_w.low_bit - bits_per_hex_digit);

    float w = w_scale * leading_number(field_text(buffer, 3, 4));
    float x = leading_number(field_text(buffer, 1, 2));
    const float q = std::floor(x / digit_span);
    w += q;
    x -= digit_span * q;

    const float u = leading_number(field_text(buffer, 5, 6));
    const float t = leading_number(field_text(buffer, 7, 11));

    return pad_left_zero(detail::hex_text(t), hex_digits_of(layout::tacs_t)) + detail::hex_text(u) +
           pad_left_zero(detail::hex_text(w), hex_digits_per_byte) + detail::hex_text(x);
}

} // namespace esn
