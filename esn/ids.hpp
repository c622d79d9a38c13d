// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The strict typed layer: an ESN, an MEID and an EID as values, each notation parsed strictly and
// formatted, the check digits and the MEID's pseudo-ESN. Parsing never throws on bad input: it
// returns a ParseError that says what is wrong. Formatting fills fixed-size texts, so that a caller
// converting millions of identifiers allocates nothing for each one.

#include "esn/layout.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

// On x86-64 the hex notations, and the checks of bare input in ids.cpp, take SSE2 vectors.
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define ESN_SSE2 1
#endif

namespace esn {

// A text of at most Capacity characters held in place.
template <std::size_t Capacity>
class FixedText {
  public:
    constexpr FixedText() = default;

    // Characters beyond the capacity are dropped: every producer here knows its maximum length.
    constexpr void push_back(char c) {
        if (size_ < Capacity) {
            chars_[size_++] = c;
        }
    }
    constexpr void append(std::string_view text) {
        for (char c : text) {
            push_back(c);
        }
    }

    // For producers that write a known number of characters in place.
    constexpr char* data() { return chars_.data(); }
    constexpr void resize(std::size_t size) { size_ = size < Capacity ? size : Capacity; }

    [[nodiscard]] constexpr std::string_view view() const { return {chars_.data(), size_}; }
    constexpr operator std::string_view() const { return view(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] constexpr std::size_t size() const { return size_; }

    friend constexpr bool operator==(const FixedText& text, std::string_view other) {
        return text.view() == other;
    }

  private:
    std::array<char, Capacity> chars_{};
    std::size_t size_ = 0;
};

// The notations that a text is parsed as.
enum class Form : std::uint8_t {
    esn_hex,      // 8 hex digits, optional 0x
    esn_decimal,  // 11 digits: 3 of manufacturer code, 8 of serial number
    esn_amps,     // MMM/SSSSSSSS
    esn_tacs,     // XX/WW/UU/TTTTT
    meid_hex,     // 14 hex digits, optional check digit
    meid_decimal, // 18 digits: 10 of manufacturer code, 8 of serial number, optional check digit
    imei,         // 15 decimal digits: type allocation code, serial number, check digit
    imeisv,       // 16 decimal digits: type allocation code, serial number, software version
    eid,          // 32 decimal digits, the last two check digits
    esn,          // any form of an ESN, detected from the text
    meid,         // either form of an MEID, detected from the text
    any,          // the kind and the form are detected from the text
};

enum class ErrorKind : std::uint8_t {
    wrong_length,       // too few or too many digits for the form, or in one of its fields
    not_a_digit,        // a character that is not a digit of the form
    out_of_range,       // a field's value is larger than the field holds
    wrong_check_digit,  // the MEID's or IMEI's check digit does not match its digits
    wrong_check_digits, // the EID's two check digits do not match its digits
    wrong_field_count,  // a text with slashes that has neither 2 (AMPS) nor 4 (TACS) fields
};

// The fields that an error can be about.
enum class FieldName : std::uint8_t {
    whole, // the identifier as a whole
    esn_manufacturer,
    esn_serial,
    tacs_x,
    tacs_w,
    tacs_u,
    tacs_t,
    meid_manufacturer,
    meid_serial,
};

struct ParseError {
    ErrorKind kind = ErrorKind::wrong_length;
    Form form = Form::any;
    FieldName field = FieldName::whole;
    std::size_t position = 0; // offset in the text of the offending character or field
    std::size_t count = 0;    // wrong_length: digits found; wrong_field_count: fields found;
                              // wrong_check_digits: the right ones
    std::uint64_t value = 0;  // out_of_range: the value found; wrong_check_digits: those given
    char character = 0;       // not_a_digit: the character; wrong_check_digit: the one given
    char expected = 0;        // wrong_check_digit: the right one

    friend bool operator==(const ParseError&, const ParseError&) = default;
};

// A short reason for a person, such as "\"G\" is not a hex digit". The offending character is
// quoted, so that no reason starts with a character of the input (a spreadsheet takes a cell
// starting with "=" for a formula); characters that are not printable ASCII are shown escaped
// (\t, \x01), so the text is safe on a terminal.
using ErrorText = FixedText<192>;
[[nodiscard]] ErrorText describe(const ParseError& error);

// The value of a successful parse, or the error of a failed one.
template <class T>
class [[nodiscard]] Parsed {
  public:
    Parsed(T value) : state_(value) {}
    Parsed(ParseError error) : state_(error) {}

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    [[nodiscard]] const T& value() const { return std::get<T>(state_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    // Only when !ok().
    [[nodiscard]] const ParseError& error() const { return std::get<ParseError>(state_); }

  private:
    std::variant<T, ParseError> state_;
};

namespace detail {

inline constexpr std::string_view upper_hex_digits = "0123456789ABCDEF";
inline constexpr bool little_endian = std::endian::native == std::endian::little;

// "00" to "99": two digits for each division.
inline constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Every record formats some thirty digits, so the common widths are done a word at a time on
// little-endian machines (bytes in memory order are the low bytes first); others take pairs.

// The 8 decimal digits of a value below 10^8, one in each byte, the most significant in the low
// byte: 4-digit, then 2-digit, then 1-digit groups split in every lane at once.
inline std::uint64_t decimal_bytes(std::uint32_t value) {
    const std::uint64_t fours = value / 10000 | (std::uint64_t{value % 10000} << 32);
    const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007F; // x / 100
    const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000F; // x / 10
    return tens | ((twos - tens * 10) << 8);
}

// The 8 hex digits of a value in upper case, the most significant in the low byte.
inline std::uint64_t hex_bytes(std::uint32_t value) {
    std::uint64_t x = value;
    x = ((x & 0xFFFF0000) << 16) | (x & 0x0000FFFF);
    x = ((x & 0x0000FF000000FF00) << 8) | (x & 0x000000FF000000FF);
    x = ((x & 0x00F000F000F000F0) << 4) | (x & 0x000F000F000F000F);
    // Byte k holds nibble k; those of 10 or more become letters.
    const std::uint64_t letters = ((x + 0x0606060606060606) >> 4) & 0x0101010101010101;
    return __builtin_bswap64(x + 0x3030303030303030 + 7 * letters);
}

// Exactly Width decimal digits of a value below 10^Width.
template <int Width>
char* put_decimal(char* at, std::uint32_t value) {
    static_assert(Width >= 1 && Width <= 10);
    if constexpr (Width == 1) {
        at[0] = static_cast<char>('0' + value);
    } else if constexpr (Width == 2) {
        std::memcpy(at, &digit_pairs[2 * value], 2);
    } else if constexpr (Width == 3) {
        at[0] = static_cast<char>('0' + value / 100);
        std::memcpy(at + 1, &digit_pairs[2 * (value % 100)], 2);
    } else if constexpr (Width > 8) {
        put_decimal<Width - 8>(at, value / 100000000);
        put_decimal<8>(at + Width - 8, value % 100000000);
    } else if constexpr (little_endian) {
        const std::uint64_t digits = decimal_bytes(value) + 0x3030303030303030;
        const std::uint64_t last = digits >> (8 * (8 - Width));
        std::memcpy(at, &last, Width);
    } else {
        for (int i = Width - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
    return at + Width;
}

#if defined(ESN_SSE2)
// The upper-case hex digits of up to 8 bytes given in memory order, two for each byte, the high
// nibble first: the nibbles are spread into bytes and made digits in every byte at once.
inline __m128i hex_vector(std::uint64_t bytes) {
    const __m128i in = _mm_cvtsi64_si128(static_cast<long long>(bytes));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i nibbles =
        _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(in, 4), nibble), _mm_and_si128(in, nibble));
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}
#endif

// Exactly Digits upper-case hex digits of the low bits of value.
template <int Digits>
char* put_hex(char* at, std::uint64_t value) {
    static_assert(Digits == 8 || Digits == 14);
#if defined(ESN_SSE2)
    // x86 is little-endian: the swapped value's bytes are in memory order, the most significant
    // first. 14 digits are stored as two words of 8 that overlap.
    if constexpr (Digits == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at),
                         hex_vector(__builtin_bswap32(static_cast<std::uint32_t>(value))));
    } else {
        const __m128i digits = hex_vector(__builtin_bswap64(value << 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), digits);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 6), _mm_srli_si128(digits, 6));
    }
#else
    if constexpr (little_endian && Digits == 8) {
        const std::uint64_t digits = hex_bytes(static_cast<std::uint32_t>(value));
        std::memcpy(at, &digits, 8);
    } else if constexpr (little_endian) {
        const std::uint64_t high = hex_bytes(static_cast<std::uint32_t>(value >> 32)) >> 16;
        const std::uint64_t low = hex_bytes(static_cast<std::uint32_t>(value));
        std::memcpy(at, &high, 6);
        std::memcpy(at + 6, &low, 8);
    } else {
        for (int i = Digits - 1; i >= 0; --i) {
            at[i] = upper_hex_digits[value & 0xF];
            value >>= 4;
        }
    }
#endif
    return at + Digits;
}

// The Luhn scheme, the one definition of both check digits. Its sum over up to 16 digits of base
// 10 or 16, four bits each, the last in the lowest bits: the digit next to the check digit is
// doubled, and every second one from there, which is the low digit of each byte. Every record
// needs it, so the digits are summed a byte lane at a time instead of one by one.
inline constexpr unsigned byte_sum(std::uint64_t bytes) { // when the sum is below 256
    return static_cast<unsigned>((bytes * 0x0101010101010101) >> 56);
}
template <unsigned Base>
constexpr unsigned luhn_sum(std::uint64_t digits) {
    constexpr std::uint64_t low_digits = 0x0F0F0F0F0F0F0F0F;
    constexpr std::uint64_t byte_ones = 0x0101010101010101;
    const std::uint64_t doubled = digits & low_digits;
    const std::uint64_t kept = (digits >> 4) & low_digits;
    const unsigned plain_sum = byte_sum(kept) + 2 * byte_sum(doubled);
    // A doubled digit whose double has two digits loses the base and gains 1 for the carry: in
    // base 10 a digit of 5 or more loses 9, in base 16 one of 8 or more loses 15.
    static_assert(Base == 10 || Base == 16);
    const unsigned carries = Base == 10 ? byte_sum(((doubled + 3 * byte_ones) >> 3) & byte_ones)
                                        : byte_sum((doubled >> 3) & byte_ones);
    return plain_sum - (Base - 1) * carries;
}

// The check digit that completes a Luhn sum.
template <unsigned Base>
constexpr char luhn_digit(unsigned sum) {
    return upper_hex_digits[(Base - sum % Base) % Base];
}

// The Luhn sums, in the four 16-bit lanes of a word (each below 28, so that the lanes of several
// words add up before they are summed), of decimal digits one in each byte as decimal_bytes gives
// them, those in odd bytes doubled.
inline constexpr std::uint64_t luhn_lanes(std::uint64_t digits) {
    constexpr std::uint64_t low_bytes = 0x00FF00FF00FF00FF;
    constexpr std::uint64_t lane_ones = 0x0001000100010001;
    const std::uint64_t kept = digits & low_bytes;
    const std::uint64_t doubled = (digits >> 8) & low_bytes;
    const std::uint64_t carries = ((doubled + 3 * lane_ones) >> 3) & lane_ones; // 5 or more
    return kept + 2 * doubled - 9 * carries;
}
inline constexpr unsigned lane_sum(std::uint64_t lanes) {
    return static_cast<unsigned>((lanes * 0x0001000100010001) >> 48);
}

} // namespace detail

// The manufacturer code reserved for pseudo-ESNs, which are derived from MEIDs and not unique.
inline constexpr std::uint32_t pseudo_esn_manufacturer = 0x80;

// An Electronic Serial Number: 32 bits, with the fields of esn/layout.hpp.
class Esn {
  public:
    constexpr Esn() = default;
    constexpr explicit Esn(std::uint32_t value) : value_(value) {}

    [[nodiscard]] constexpr std::uint32_t value() const { return value_; }
    [[nodiscard]] constexpr std::uint32_t manufacturer() const {
        return layout::manufacturer.get(value_);
    }
    [[nodiscard]] constexpr std::uint32_t serial() const { return layout::serial.get(value_); }
    [[nodiscard]] constexpr std::uint32_t tacs_x() const { return layout::tacs_x.get(value_); }
    [[nodiscard]] constexpr std::uint32_t tacs_w() const { return layout::tacs_w.get(value_); }
    [[nodiscard]] constexpr std::uint32_t tacs_u() const { return layout::tacs_u.get(value_); }
    [[nodiscard]] constexpr std::uint32_t tacs_t() const { return layout::tacs_t.get(value_); }
    [[nodiscard]] constexpr bool is_pseudo() const {
        return manufacturer() == pseudo_esn_manufacturer;
    }

    [[nodiscard]] FixedText<8> hex() const;      // upper case, "82BC614E"
    [[nodiscard]] FixedText<11> decimal() const; // "13012345678"
    [[nodiscard]] FixedText<12> amps() const;    // "130/12345678"
    [[nodiscard]] FixedText<14> tacs() const;    // "14/05/06/33468"

    // The same notations written in place, for callers that format straight into their own
    // buffer: each writes exactly its width at `at` and returns the end.
    static constexpr std::size_t hex_width = 8;
    static constexpr std::size_t decimal_width = 11;
    static constexpr std::size_t amps_width = 12;
    static constexpr std::size_t tacs_width = 14;
    char* put_hex(char* at) const { return detail::put_hex<8>(at, value_); }
    char* put_decimal(char* at) const {
        return detail::put_decimal<8>(detail::put_decimal<3>(at, manufacturer()), serial());
    }
    char* put_amps(char* at) const {
        at = detail::put_decimal<3>(at, manufacturer());
        *at++ = '/';
        return detail::put_decimal<8>(at, serial());
    }
    char* put_tacs(char* at) const {
        at = detail::put_decimal<2>(at, tacs_x());
        *at++ = '/';
        at = detail::put_decimal<2>(at, tacs_w());
        *at++ = '/';
        at = detail::put_decimal<2>(at, tacs_u());
        *at++ = '/';
        return detail::put_decimal<5>(at, tacs_t());
    }

    friend constexpr bool operator==(Esn, Esn) = default;

  private:
    std::uint32_t value_ = 0;
};

// A Mobile Equipment Identifier: 56 bits, a 32-bit manufacturer code above a 24-bit serial number.
class Meid {
  public:
    static constexpr std::uint64_t max_value = (std::uint64_t{1} << 56) - 1;

    constexpr Meid() = default;
    // Bits above the 56 of an MEID are dropped.
    constexpr explicit Meid(std::uint64_t value) : value_(value & max_value) {}

    [[nodiscard]] constexpr std::uint64_t value() const { return value_; }
    [[nodiscard]] constexpr std::uint32_t manufacturer() const {
        return static_cast<std::uint32_t>(value_ >> 24);
    }
    [[nodiscard]] constexpr std::uint32_t serial() const {
        return static_cast<std::uint32_t>(value_ & 0xFFFFFF);
    }
    // Most significant first: what the pseudo-ESN hashes.
    [[nodiscard]] std::array<std::uint8_t, 7> bytes() const;

    [[nodiscard]] FixedText<14> hex() const;     // upper case, without check digit
    [[nodiscard]] FixedText<18> decimal() const; // without check digit

    // The same forms written in place, as for Esn.
    static constexpr std::size_t hex_width = 14;
    static constexpr std::size_t decimal_width = 18;
    char* put_hex(char* at) const { return detail::put_hex<14>(at, value_); }
    char* put_decimal(char* at) const {
        return detail::put_decimal<8>(detail::put_decimal<10>(at, manufacturer()), serial());
    }
    // Luhn in base 16 over the hex form, or in base 10 when all 14 hex digits are decimal digits.
    [[nodiscard]] char hex_check_digit() const {
        return is_imei() ? detail::luhn_digit<10>(detail::luhn_sum<10>(value_))
                         : detail::luhn_digit<16>(detail::luhn_sum<16>(value_));
    }
    // Whether all 14 hex digits are decimal digits: the MEID is then an IMEI without its check
    // digit (an 8-digit type allocation code and a 6-digit serial number), and hex_check_digit()
    // is the IMEI's check digit.
    [[nodiscard]] constexpr bool is_imei() const {
        constexpr std::uint64_t nibble_high_bits = 0x0088888888888888;
        // A nibble of 10 or more has its bit 3 and bit 2 or 1 set.
        return (value_ & ((value_ << 1) | (value_ << 2)) & nibble_high_bits) == 0;
    }
    // Luhn in base 10 over the decimal form.
    // Taken from the digits as put_decimal formats them, so that where both are inlined together
    // the digits are worked out once.
    [[nodiscard]] char decimal_check_digit() const {
        // The 18 digits as 2, 8 and 8, each of the three ending an even number of digits before
        // the check digit: the last digit of each is doubled.
        const std::uint32_t top = manufacturer() / 100000000;
        const std::uint64_t top_digits = top / 10 | std::uint64_t{top % 10} << 8;
        const unsigned sum =
            detail::lane_sum(detail::luhn_lanes(top_digits) +
                             detail::luhn_lanes(detail::decimal_bytes(manufacturer() % 100000000)) +
                             detail::luhn_lanes(detail::decimal_bytes(serial())));
        return detail::luhn_digit<10>(sum);
    }

    // 0x80 followed by the low 24 bits of the SHA-1 of bytes().
    [[nodiscard]] Esn pseudo_esn() const;

    friend constexpr bool operator==(Meid, Meid) = default;

  private:
    std::uint64_t value_ = 0;
};

// An eUICC identifier (EID): 32 decimal digits, of which the last two are check digits (ISO/IEC
// 7064 MOD 97-10: the whole number taken mod 97 is 1). Held as two halves of 16 digits, as the
// number does not fit in 64 bits.
class Eid {
  public:
    static constexpr std::size_t width = 32;
    static constexpr std::uint64_t half_limit = 10'000'000'000'000'000; // 10^16

    constexpr Eid() = default;
    // The first 16 digits and the last 16; a half of 10^16 or more keeps its last 16 digits.
    constexpr Eid(std::uint64_t high, std::uint64_t low)
        : high_(high % half_limit), low_(low % half_limit) {}

    [[nodiscard]] constexpr std::uint64_t high() const { return high_; }
    [[nodiscard]] constexpr std::uint64_t low() const { return low_; }
    // The last two digits.
    [[nodiscard]] constexpr unsigned check_digits() const {
        return static_cast<unsigned>(low_ % 100);
    }
    // The 32-digit number mod 97: 1 when the check digits match.
    [[nodiscard]] constexpr unsigned mod97() const { return remainder(low_); }
    // The check digits, 02 to 98, that make the first 30 digits an EID whose number mod 97 is 1.
    [[nodiscard]] constexpr unsigned expected_check_digits() const {
        return 98 - remainder(low_ - low_ % 100);
    }

    [[nodiscard]] FixedText<32> number() const; // "89049032123451234512345678901235"
    // Writes exactly width digits at `at` and returns the end.
    char* put_number(char* at) const {
        at = detail::put_decimal<8>(at, static_cast<std::uint32_t>(high_ / 100000000));
        at = detail::put_decimal<8>(at, static_cast<std::uint32_t>(high_ % 100000000));
        at = detail::put_decimal<8>(at, static_cast<std::uint32_t>(low_ / 100000000));
        return detail::put_decimal<8>(at, static_cast<std::uint32_t>(low_ % 100000000));
    }

    friend constexpr bool operator==(Eid, Eid) = default;

  private:
    // (high_ * 10^16 + low) mod 97, without overflow: both halves are below 2^54.
    [[nodiscard]] constexpr unsigned remainder(std::uint64_t low) const {
        constexpr std::uint64_t half_mod = half_limit % 97;
        return static_cast<unsigned>(((high_ % 97) * half_mod + low % 97) % 97);
    }

    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

// Each parser takes exactly its form, with no surrounding blanks. In the hex and decimal forms,
// spaces and hyphens may stand between digits ("AF 01 23 45 0A BC DE C", "82BC-614E").
[[nodiscard]] Parsed<Esn> parse_esn_hex(std::string_view text);
[[nodiscard]] Parsed<Esn> parse_esn_decimal(std::string_view text);
[[nodiscard]] Parsed<Esn> parse_esn_amps(std::string_view text);
[[nodiscard]] Parsed<Esn> parse_esn_tacs(std::string_view text);
// Hex (14 digits, optional 0x, optional check digit) or decimal (18 digits, optional check digit)
// by the number of digits.
[[nodiscard]] Parsed<Meid> parse_meid(std::string_view text);
// 32 decimal digits whose check digits match.
[[nodiscard]] Parsed<Eid> parse_eid(std::string_view text);

// An identifier of any kind, detected from the text: slashes make an AMPS (one) or TACS (three)
// ESN; otherwise by the number of digits: 8 hex or 11 decimal make an ESN; 14 or 15 hex, 18 or 19
// decimal make an MEID. 15 decimal digits (without 0x) are an IMEI, whose check digit is checked,
// and 16 an IMEISV; both hold the MEID of their first 14 digits. 32 decimal digits are an EID.
using Identifier = std::variant<Esn, Meid, Eid>;
[[nodiscard]] Parsed<Identifier> parse_identifier(std::string_view text);

// What a text was given as.
enum class Given : std::uint8_t { esn, meid, imei, imeisv, eid };

// An identifier with what it was given as; an IMEISV's software version number, 0 to 99, too.
struct Reading {
    Identifier id;
    Given given = Given::esn;
    std::uint8_t software_version = 0;
};
// As parse_identifier, telling an IMEI and an IMEISV from an MEID.
[[nodiscard]] Parsed<Reading> read_identifier(std::string_view text);
[[nodiscard]] Parsed<Esn> parse_esn(std::string_view text);

} // namespace esn
