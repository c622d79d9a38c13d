// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esn/ids.hpp"

#include "esn/detail/sha1.hpp"
#include "esn/text.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace esn {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view hex_chars = "0123456789ABCDEF";

// What each byte is in a hex or decimal form: a lookup instead of comparisons, because digits and
// letters mix at random in identifiers and branches on them mispredict.
enum : std::uint8_t { not_hex = 16, separator = 17 };
// Both have bit 4 set, which no digit has: or-ing the classes of a text tells whether it is all
// hex.
static_assert((not_hex & separator & 16) != 0);

constexpr std::array<std::uint8_t, 256> char_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    classes.fill(not_hex);
    for (int i = 0; i < 10; ++i) {
        classes[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        classes[static_cast<std::size_t>('A' + i)] = static_cast<std::uint8_t>(10 + i);
        classes[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(10 + i);
    }
    classes[' '] = separator;
    classes['-'] = separator;
    return classes;
}();

std::uint8_t char_class(char c) {
    return char_classes[static_cast<unsigned char>(c)];
}

bool is_decimal(char c) {
    return c >= '0' && c <= '9';
}
bool is_separator(char c) {
    return char_class(c) == separator;
}

template <std::size_t N>
void append_decimal(FixedText<N>& text, std::uint64_t value, int width = 1) {
    std::array<char, 20> digits{};
    int count = 0;
    do {
        digits[static_cast<std::size_t>(count++)] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i) {
        text.push_back('0');
    }
    while (count > 0) {
        text.push_back(digits[static_cast<std::size_t>(--count)]);
    }
}

template <std::size_t N>
void append_hex(FixedText<N>& text, std::uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        text.push_back(hex_chars[(value >> shift) & 0xF]);
    }
}

template <std::size_t N, class Fill>
FixedText<N> filled(Fill fill) {
    FixedText<N> text;
    text.resize(static_cast<std::size_t>(fill(text.data()) - text.data()));
    return text;
}

// The digits of a hex or decimal form, with what is wrong among its characters. Separators count
// only between digits; before the first or after the last they are characters out of place.
struct Scan {
    static constexpr std::size_t capacity = Eid::width;
    // Only the first min(count, capacity) entries are set.
    std::array<std::uint8_t, capacity> values;
    std::size_t count = 0;                // every character but inner separators
    std::size_t first_non_hex = npos;     // first offending character for a hex form
    std::size_t first_non_decimal = npos; // first offending character for a decimal form
    bool prefixed = false;                // began with 0x
    std::size_t start = 0;                // after any 0x
    std::size_t first = 0;                // separators before first and from last on are not inner
    std::size_t last = 0;

    [[nodiscard]] bool inner_separator(std::string_view text, std::size_t i) const {
        return is_separator(text[i]) && i >= first && i < last;
    }
    // Offset of the character counted as number k, found again: only errors need it.
    [[nodiscard]] std::size_t position_of(std::string_view text, std::size_t k) const {
        for (std::size_t i = start; i < text.size(); ++i) {
            if (!inner_separator(text, i) && k-- == 0) {
                return i;
            }
        }
        return text.size();
    }
};

Scan scan(std::string_view text, bool allow_prefix) {
    Scan result;
    if (allow_prefix && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        result.prefixed = true;
        result.start = 2;
    }
    std::size_t first = result.start;
    while (first < text.size() && is_separator(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && is_separator(text[last - 1])) {
        --last;
    }
    result.first = first;
    result.last = last;
    for (std::size_t i = result.start; i < text.size(); ++i) {
        const std::uint8_t value = char_class(text[i]);
        if (value == separator && i >= first && i < last) {
            continue;
        }
        // Without branches: letters and digits mix at random. Offsets grow, so min keeps the first.
        result.first_non_hex = std::min(result.first_non_hex, value >= 16 ? i : npos);
        result.first_non_decimal = std::min(result.first_non_decimal, value >= 10 ? i : npos);
        if (result.count < Scan::capacity) {
            result.values[result.count] = value < 16 ? value : 0;
        }
        ++result.count;
    }
    return result;
}

ParseError not_a_digit(Form form, std::string_view text, std::size_t position) {
    return {.kind = ErrorKind::not_a_digit,
            .form = form,
            .position = position,
            .character = text[position]};
}

ParseError wrong_length(Form form, std::size_t count, FieldName field = FieldName::whole,
                        std::size_t position = 0) {
    return {.kind = ErrorKind::wrong_length,
            .form = form,
            .field = field,
            .position = position,
            .count = count};
}

ParseError out_of_range(Form form, FieldName field, std::size_t position, std::uint64_t value) {
    return {.kind = ErrorKind::out_of_range,
            .form = form,
            .field = field,
            .position = position,
            .value = value};
}

std::uint64_t fold(const Scan& digits, std::size_t from, std::size_t to, unsigned base) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < to; ++i) {
        value = value * base + digits.values[i];
    }
    return value;
}

struct FieldInfo {
    std::string_view name;
    std::size_t width;
    std::uint64_t max;
};

constexpr FieldInfo field_info(FieldName field) {
    switch (field) {
    case FieldName::esn_manufacturer:
        return {"manufacturer code", 3, layout::manufacturer.max()};
    case FieldName::esn_serial:
        return {"serial number", 8, layout::serial.max()};
    case FieldName::tacs_x:
        return {"TACS field X", 2, layout::tacs_x.max()};
    case FieldName::tacs_w:
        return {"TACS field W", 2, layout::tacs_w.max()};
    case FieldName::tacs_u:
        return {"TACS field U", 2, layout::tacs_u.max()};
    case FieldName::tacs_t:
        return {"TACS field T", 5, layout::tacs_t.max()};
    case FieldName::meid_manufacturer:
        return {"MEID manufacturer code", 10, 0xFFFFFFFF};
    case FieldName::meid_serial:
        return {"MEID serial number", 8, 0xFFFFFF};
    case FieldName::whole:
        break;
    }
    return {"identifier", 0, 0};
}

Parsed<Esn> esn_from_hex(std::string_view text, const Scan& digits, Form form) {
    if (digits.first_non_hex != npos) {
        return not_a_digit(form, text, digits.first_non_hex);
    }
    if (digits.count != 8) {
        return wrong_length(form, digits.count);
    }
    return Esn(static_cast<std::uint32_t>(fold(digits, 0, 8, 16)));
}

Parsed<Esn> esn_from_decimal(std::string_view text, const Scan& digits, Form form) {
    if (digits.first_non_decimal != npos) {
        return not_a_digit(form, text, digits.first_non_decimal);
    }
    if (digits.count != 11) {
        return wrong_length(form, digits.count);
    }
    const std::uint64_t manufacturer = fold(digits, 0, 3, 10);
    const std::uint64_t serial = fold(digits, 3, 11, 10);
    if (manufacturer > layout::manufacturer.max()) {
        return out_of_range(form, FieldName::esn_manufacturer, digits.position_of(text, 0),
                            manufacturer);
    }
    if (serial > layout::serial.max()) {
        return out_of_range(form, FieldName::esn_serial, digits.position_of(text, 3), serial);
    }
    return Esn(layout::manufacturer.put(static_cast<std::uint32_t>(manufacturer)) |
               layout::serial.put(static_cast<std::uint32_t>(serial)));
}

// One decimal field of the AMPS or TACS form, of exactly its width.
Parsed<std::uint32_t> decimal_field(std::string_view text, std::size_t begin, std::size_t end,
                                    FieldName field, Form form) {
    const FieldInfo info = field_info(field);
    std::uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!is_decimal(text[i])) {
            return not_a_digit(form, text, i);
        }
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (end - begin != info.width) {
        return wrong_length(form, end - begin, field, begin);
    }
    if (value > info.max) {
        return out_of_range(form, field, begin, value);
    }
    return static_cast<std::uint32_t>(value);
}

template <std::size_t N>
Parsed<std::array<std::uint32_t, N>>
slash_fields(std::string_view text, const std::array<FieldName, N>& fields, Form form) {
    const auto slashes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
    if (slashes + 1 != N) {
        return ParseError{.kind = ErrorKind::wrong_field_count, .form = form, .count = slashes + 1};
    }
    std::array<std::uint32_t, N> values{};
    std::size_t begin = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t end = std::min(text.find('/', begin), text.size());
        const Parsed<std::uint32_t> value = decimal_field(text, begin, end, fields[i], form);
        if (!value) {
            return value.error();
        }
        values[i] = *value;
        begin = end + 1;
    }
    return values;
}

Parsed<Esn> esn_from_amps(std::string_view text, Form form) {
    const auto fields =
        slash_fields<2>(text, {FieldName::esn_manufacturer, FieldName::esn_serial}, form);
    if (!fields) {
        return fields.error();
    }
    const auto& [m, s] = *fields;
    return Esn(layout::manufacturer.put(m) | layout::serial.put(s));
}

Parsed<Esn> esn_from_tacs(std::string_view text, Form form) {
    const auto fields = slash_fields<4>(
        text, {FieldName::tacs_x, FieldName::tacs_w, FieldName::tacs_u, FieldName::tacs_t}, form);
    if (!fields) {
        return fields.error();
    }
    const auto& [x, w, u, t] = *fields;
    return Esn(layout::tacs_x.put(x) | layout::tacs_w.put(w) | layout::tacs_u.put(u) |
               layout::tacs_t.put(t));
}

Parsed<Meid> check_digit_matches(Meid meid, std::string_view text, const Scan& digits,
                                 std::size_t index, char expected, Form form) {
    if (digits.count == index) {
        return meid;
    }
    if (digits.values[index] != char_class(expected)) {
        return ParseError{.kind = ErrorKind::wrong_check_digit,
                          .form = form,
                          .position = digits.position_of(text, index),
                          .character = text[digits.position_of(text, index)],
                          .expected = expected};
    }
    return meid;
}

Parsed<Meid> meid_from_hex(std::string_view text, const Scan& digits, Form form = Form::meid_hex) {
    if (digits.first_non_hex != npos) {
        return not_a_digit(form, text, digits.first_non_hex);
    }
    if (digits.count != 14 && digits.count != 15) {
        return wrong_length(form, digits.count);
    }
    const Meid meid(fold(digits, 0, 14, 16));
    return check_digit_matches(meid, text, digits, 14, meid.hex_check_digit(), form);
}

Parsed<Meid> meid_from_decimal(std::string_view text, const Scan& digits) {
    constexpr Form form = Form::meid_decimal;
    if (digits.first_non_decimal != npos) {
        return not_a_digit(form, text, digits.first_non_decimal);
    }
    if (digits.count != 18 && digits.count != 19) {
        return wrong_length(form, digits.count);
    }
    const std::uint64_t manufacturer = fold(digits, 0, 10, 10);
    const std::uint64_t serial = fold(digits, 10, 18, 10);
    if (manufacturer > field_info(FieldName::meid_manufacturer).max) {
        return out_of_range(form, FieldName::meid_manufacturer, digits.position_of(text, 0),
                            manufacturer);
    }
    if (serial > field_info(FieldName::meid_serial).max) {
        return out_of_range(form, FieldName::meid_serial, digits.position_of(text, 10), serial);
    }
    const Meid meid((manufacturer << 24) | serial);
    return check_digit_matches(meid, text, digits, 18, meid.decimal_check_digit(), form);
}

// 16 decimal digits: the MEID of the first 14, and the software version number; an IMEISV has no
// check digit.
Parsed<Reading> reading_from_imeisv(std::string_view text, const Scan& digits) {
    if (digits.first_non_decimal != npos) {
        return not_a_digit(Form::imeisv, text, digits.first_non_decimal);
    }
    return Reading{.id = Meid(fold(digits, 0, 14, 16)),
                   .given = Given::imeisv,
                   .software_version = static_cast<std::uint8_t>(fold(digits, 14, 16, 10))};
}

Parsed<Eid> eid_from_decimal(std::string_view text, const Scan& digits) {
    constexpr Form form = Form::eid;
    if (digits.first_non_decimal != npos) {
        return not_a_digit(form, text, digits.first_non_decimal);
    }
    if (digits.count != Eid::width) {
        return wrong_length(form, digits.count);
    }
    const Eid eid(fold(digits, 0, 16, 10), fold(digits, 16, 32, 10));
    if (eid.mod97() != 1) {
        return ParseError{.kind = ErrorKind::wrong_check_digits,
                          .form = form,
                          .position = digits.position_of(text, 30),
                          .count = eid.expected_check_digits(),
                          .value = eid.check_digits()};
    }
    return eid;
}

// Neither form fits the number of digits: a misplaced character says more than the length.
ParseError no_form_fits(std::string_view text, const Scan& digits, Form form) {
    if (digits.first_non_hex != npos) {
        return not_a_digit(form, text, digits.first_non_hex);
    }
    return wrong_length(form, digits.count);
}

} // namespace

FixedText<8> Esn::hex() const {
    return filled<8>([&](char* at) { return put_hex(at); });
}

FixedText<11> Esn::decimal() const {
    return filled<11>([&](char* at) { return put_decimal(at); });
}

FixedText<12> Esn::amps() const {
    return filled<12>([&](char* at) { return put_amps(at); });
}

FixedText<14> Esn::tacs() const {
    return filled<14>([&](char* at) { return put_tacs(at); });
}

std::array<std::uint8_t, 7> Meid::bytes() const {
    std::array<std::uint8_t, 7> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<std::uint8_t>(value_ >> (8 * (6 - i)));
    }
    return result;
}

FixedText<14> Meid::hex() const {
    return filled<14>([&](char* at) { return put_hex(at); });
}

FixedText<18> Meid::decimal() const {
    return filled<18>([&](char* at) { return put_decimal(at); });
}

FixedText<32> Eid::number() const {
    return filled<32>([&](char* at) { return put_number(at); });
}

Esn Meid::pseudo_esn() const {
    // The 7 bytes, most significant first, in the top of a word.
    const std::uint32_t low = detail::sha1_last_word(value_ << 8, 7) & layout::serial.max();
    return Esn(layout::manufacturer.put(pseudo_esn_manufacturer) | layout::serial.put(low));
}

Parsed<Esn> parse_esn_hex(std::string_view text) {
    return esn_from_hex(text, scan(text, true), Form::esn_hex);
}

Parsed<Esn> parse_esn_decimal(std::string_view text) {
    return esn_from_decimal(text, scan(text, false), Form::esn_decimal);
}

Parsed<Esn> parse_esn_amps(std::string_view text) {
    return esn_from_amps(text, Form::esn_amps);
}

Parsed<Esn> parse_esn_tacs(std::string_view text) {
    return esn_from_tacs(text, Form::esn_tacs);
}

Parsed<Meid> parse_meid(std::string_view text) {
    const Scan digits = scan(text, true);
    if (digits.prefixed || digits.count == 14 || digits.count == 15) {
        return meid_from_hex(text, digits);
    }
    if (digits.count == 18 || digits.count == 19) {
        return meid_from_decimal(text, digits);
    }
    return no_form_fits(text, digits, Form::meid);
}

Parsed<Eid> parse_eid(std::string_view text) {
    return eid_from_decimal(text, scan(text, false));
}

namespace {

std::size_t slash_count(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
}

Parsed<Esn> esn_with_slashes(std::string_view text, std::size_t slashes, Form form) {
    if (slashes == 1) {
        return esn_from_amps(text, Form::esn_amps);
    }
    if (slashes == 3) {
        return esn_from_tacs(text, Form::esn_tacs);
    }
    return ParseError{.kind = ErrorKind::wrong_field_count, .form = form, .count = slashes + 1};
}

// What hex_word and bare_hex return for a text that is not all hex digits; no value is as large.
// (An optional, built on the stack from stores of two sizes, would stall the load that returns it.)
constexpr std::uint64_t not_bare_hex = ~std::uint64_t{0};

#if defined(ESN_SSE2)

// The value of a text of nothing but hex digits, 8 or 14 of them, or not_bare_hex: its first 8
// characters and its last 8 (the same for 8 digits; for 14 they overlap by 2) in one vector, each
// character checked to be a digit or a letter of either case by range tests in every byte at
// once, and the digits' values paired into bytes.
std::uint64_t bare_hex(std::string_view text) {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::memcpy(&first, text.data(), 8);
    std::memcpy(&last, text.data() + text.size() - 8, 8);
    const __m128i chars =
        _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
    // Unsigned c - low < n as a signed comparison, with 128 taken off both sides.
    const auto in_range = [](__m128i bytes, char low, int n) {
        const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low + 128)));
        return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(n - 128)));
    };
    const __m128i letters = in_range(_mm_or_si128(chars, _mm_set1_epi8(0x20)), 'a', 6);
    if (_mm_movemask_epi8(_mm_or_si128(in_range(chars, '0', 10), letters)) != 0xFFFF) {
        return not_bare_hex;
    }
    // The low nibble of a digit is its value; that of a letter is 9 less.
    const __m128i values = _mm_add_epi8(_mm_and_si128(chars, _mm_set1_epi8(0x0F)),
                                        _mm_and_si128(letters, _mm_set1_epi8(9)));
    // Each pair of digits, the first in the low byte of a 16-bit lane, into one byte.
    const __m128i pairs = _mm_or_si128(
        _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0xFF)), 4), _mm_srli_epi16(values, 8));
    const auto bytes =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(pairs, pairs)));
    // x86 is little-endian: each half's 4 bytes, most significant first, swapped into a value.
    const std::uint64_t high = __builtin_bswap32(static_cast<std::uint32_t>(bytes));
    if (text.size() == 8) {
        return high;
    }
    const std::uint32_t low = __builtin_bswap32(static_cast<std::uint32_t>(bytes >> 32));
    return (high << 24) | (low & 0xFFFFFF);
}

#else

// Eight hex digits at text, a word at a time on a little-endian machine: each byte is checked to
// be a digit or a letter of either case by range tests done in every byte at once.
std::uint64_t hex_word(const char* text) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    std::uint64_t word = 0;
    std::memcpy(&word, text, 8);
    if ((word & highs) != 0) {
        return not_bare_hex; // the range tests need 7-bit bytes
    }
    // The high bit of each byte tells, without carries between the bytes of 7-bit values.
    const auto at_least = [](std::uint64_t bytes, std::uint64_t low) {
        return (bytes + (0x80 - low) * ones) & highs;
    };
    const auto at_most = [](std::uint64_t bytes, std::uint64_t high) {
        return ~(bytes + (0x7F - high) * ones) & highs;
    };
    const std::uint64_t lower = word | (0x20 * ones);
    const std::uint64_t digits = at_least(word, '0') & at_most(word, '9');
    const std::uint64_t letters = at_least(lower, 'a') & at_most(lower, 'f');
    if ((digits | letters) != highs) {
        return not_bare_hex;
    }
    // The low nibble of a digit is its value; that of a letter is 9 less.
    std::uint64_t x = (word & (0x0F * ones)) + (letters >> 7) * 9;
    // Byte k holds the k-th digit: pairs, then quads, then all eight into one word.
    x = ((x & 0x000F000F000F000F) << 4) | ((x >> 8) & 0x000F000F000F000F);
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFF;
    x = (x | (x >> 16)) & 0xFFFFFFFF;
    return __builtin_bswap32(static_cast<std::uint32_t>(x));
}

// The value of a text of nothing but hex digits, 8 or 14 of them, or not_bare_hex.
std::uint64_t bare_hex(std::string_view text) {
    if constexpr (detail::little_endian) {
        const std::uint64_t high = hex_word(text.data());
        if (text.size() == 8 || high == not_bare_hex) {
            return high;
        }
        const std::uint64_t low = hex_word(text.data() + 6); // overlaps the first word by 2 digits
        if (low == not_bare_hex) {
            return not_bare_hex;
        }
        return (high << 24) | (low & 0xFFFFFF);
    } else {
        std::uint64_t value = 0;
        std::uint8_t classes = 0;
        for (const char c : text) {
            const std::uint8_t digit = char_class(c);
            classes |= digit;
            value = (value << 4) | (digit & 0xF);
        }
        return classes < 16 ? value : not_bare_hex;
    }
}

#endif

// What decimal_word returns for a text that is not eight decimal digits; no value is as large.
constexpr std::uint64_t not_decimal = ~std::uint64_t{0};

// The value of eight decimal digits at text, a word at a time on a little-endian machine.
std::uint64_t decimal_word(const char* text) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    std::uint64_t word = 0;
    std::memcpy(&word, text, 8);
    // A digit is 0x30 to 0x39: its high nibble is 3, and adding 6 leaves it 3.
    const std::uint64_t high_nibbles = word & (0xF0 * ones);
    const std::uint64_t carried = (word + 0x06 * ones) & (0xF0 * ones);
    if ((high_nibbles | (carried >> 4)) != 0x33 * ones) {
        return not_decimal;
    }
    std::uint64_t x = word - 0x30 * ones;
    // Byte k holds the k-th digit: pairs into bytes, then quads into halves, then all eight.
    x = (x * 10) + (x >> 8);
    x = (((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
    return x;
}

// The lengths of decimal identifiers, each read in overlapping words of eight digits without the
// general scan, its separators and its per-digit table. A text that does not convert here (a
// field out of range, a wrong check digit) goes to the general scan, which says what is wrong.
constexpr std::size_t decimal_esn_length = 11;
constexpr std::size_t imei_length = 15;
constexpr std::size_t imeisv_length = 16;
constexpr std::size_t meid_decimal_length = 18;

// Whether a text of 8 to 32 characters is all decimal digits: on x86-64 its first and last 8 or 16
// characters in one or two vectors, each byte range-tested at once.
bool all_decimal(std::string_view text) {
#if defined(ESN_SSE2)
    const auto digits = [](__m128i bytes) {
        // Unsigned c - '0' < 10 as a signed comparison, with 128 taken off both sides.
        const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>('0' + 128)));
        return _mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(10 - 128)));
    };
    if (text.size() >= 16) {
        const auto* first = reinterpret_cast<const __m128i*>(text.data());
        const auto* last = reinterpret_cast<const __m128i*>(text.data() + text.size() - 16);
        return (digits(_mm_loadu_si128(first)) & digits(_mm_loadu_si128(last))) == 0xFFFF;
    }
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::memcpy(&first, text.data(), 8);
    std::memcpy(&last, text.data() + text.size() - 8, 8);
    return digits(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first))) ==
           0xFFFF;
#else
    // Words at 0, 8, ... and one ending at the end: every digit in at least one.
    for (std::size_t at = 0; at + 8 < text.size(); at += 8) {
        if (decimal_word(text.data() + at) == not_decimal) {
            return false;
        }
    }
    return decimal_word(text.data() + text.size() - 8) != not_decimal;
#endif
}

// An ESN's 11 digits: 3 of manufacturer code, 8 of serial number; not_decimal when a field is
// out of range.
std::uint64_t decimal_esn(const char* digits) {
    const std::uint64_t manufacturer = decimal_word(digits) / 100000;
    const std::uint64_t serial = decimal_word(digits + 3);
    if (manufacturer > layout::manufacturer.max() || serial > layout::serial.max()) {
        return not_decimal;
    }
    return layout::manufacturer.put(static_cast<std::uint32_t>(manufacturer)) |
           layout::serial.put(static_cast<std::uint32_t>(serial));
}

// An MEID's 18 digits: 10 of manufacturer code, 8 of serial number; not_decimal as above.
std::uint64_t decimal_meid(const char* digits) {
    const std::uint64_t manufacturer = decimal_word(digits) * 100 + decimal_word(digits + 2) % 100;
    const std::uint64_t serial = decimal_word(digits + 10);
    if (manufacturer > field_info(FieldName::meid_manufacturer).max ||
        serial > field_info(FieldName::meid_serial).max) {
        return not_decimal;
    }
    return (manufacturer << 24) | serial;
}

} // namespace

Parsed<Esn> parse_esn(std::string_view text) {
    if (const std::size_t slashes = slash_count(text); slashes != 0) {
        return esn_with_slashes(text, slashes, Form::esn);
    }
    const Scan digits = scan(text, true);
    if (digits.count == 8 || digits.prefixed) {
        return esn_from_hex(text, digits, Form::esn_hex);
    }
    if (digits.count == 11) {
        return esn_from_decimal(text, digits, Form::esn_decimal);
    }
    return no_form_fits(text, digits, Form::esn);
}

namespace {

Parsed<Reading> as_reading(const Parsed<Esn>& parsed) {
    if (!parsed) {
        return parsed.error();
    }
    return Reading{.id = *parsed, .given = Given::esn};
}

Parsed<Reading> as_reading(const Parsed<Meid>& parsed, Given given = Given::meid) {
    if (!parsed) {
        return parsed.error();
    }
    return Reading{.id = *parsed, .given = given};
}

} // namespace

Parsed<Reading> read_identifier(std::string_view text) {
    // Files of identifiers are mostly bare hex, 8 or 14 digits and nothing else: these take one
    // pass, and anything else takes the general scan.
    if (text.size() == 8 || text.size() == 14) {
        // Two returns, not one of either: merged, the two alternatives are stored in two sizes
        // over each other, and the load that copies the result waits for both.
        if (const std::uint64_t value = bare_hex(text); value != not_bare_hex) {
            if (text.size() == 8) {
                return Reading{.id = Esn(static_cast<std::uint32_t>(value)), .given = Given::esn};
            }
            return Reading{.id = Meid(value), .given = Given::meid};
        }
    }
    // Then bare decimal digits, which take a few words instead of the scan. Each kind returns on
    // its own, for the reason above.
    if constexpr (detail::little_endian) {
        const char* digits = text.data();
        switch (text.size()) {
        case decimal_esn_length:
            if (all_decimal(text)) {
                if (const std::uint64_t value = decimal_esn(digits); value != not_decimal) {
                    return Reading{.id = Esn(static_cast<std::uint32_t>(value)),
                                   .given = Given::esn};
                }
            }
            break;
        case imei_length:
            // The first 14 digits are the MEID's hex digits as they stand.
            if (all_decimal(text)) {
                if (const Meid meid(bare_hex(text.substr(0, 14)));
                    meid.hex_check_digit() == digits[14]) {
                    return Reading{.id = meid, .given = Given::imei};
                }
            }
            break;
        case imeisv_length:
            if (all_decimal(text)) {
                const auto version =
                    static_cast<std::uint8_t>((digits[14] - '0') * 10 + (digits[15] - '0'));
                return Reading{.id = Meid(bare_hex(text.substr(0, 14))),
                               .given = Given::imeisv,
                               .software_version = version};
            }
            break;
        case meid_decimal_length:
        case meid_decimal_length + 1:
            if (all_decimal(text)) {
                if (const std::uint64_t value = decimal_meid(digits); value != not_decimal) {
                    const Meid meid(value);
                    if (text.size() == meid_decimal_length ||
                        meid.decimal_check_digit() == digits[18]) {
                        return Reading{.id = meid, .given = Given::meid};
                    }
                }
            }
            break;
        default:
            break;
        }
    }
    if (const std::size_t slashes = slash_count(text); slashes != 0) {
        return as_reading(esn_with_slashes(text, slashes, Form::any));
    }
    const Scan digits = scan(text, true);
    switch (digits.count) {
    case 8:
        return as_reading(esn_from_hex(text, digits, Form::esn_hex));
    case 11:
        if (!digits.prefixed) {
            return as_reading(esn_from_decimal(text, digits, Form::esn_decimal));
        }
        break;
    case 14:
        return as_reading(meid_from_hex(text, digits));
    case 15:
        // All decimal: an IMEI, whose check digit is the MEID's in base 10.
        if (!digits.prefixed && digits.first_non_decimal == npos) {
            return as_reading(meid_from_hex(text, digits, Form::imei), Given::imei);
        }
        return as_reading(meid_from_hex(text, digits));
    case 16:
        if (!digits.prefixed) {
            return reading_from_imeisv(text, digits);
        }
        break;
    case 18:
    case 19:
        if (!digits.prefixed) {
            return as_reading(meid_from_decimal(text, digits));
        }
        break;
    case Eid::width:
        if (!digits.prefixed) {
            const Parsed<Eid> eid = eid_from_decimal(text, digits);
            if (!eid) {
                return eid.error();
            }
            return Reading{.id = *eid, .given = Given::eid};
        }
        break;
    default:
        break;
    }
    return no_form_fits(text, digits, Form::any);
}

Parsed<Identifier> parse_identifier(std::string_view text) {
    const Parsed<Reading> reading = read_identifier(text);
    if (!reading) {
        return reading.error();
    }
    return reading->id;
}

namespace {

std::string_view digit_kind(Form form) {
    switch (form) {
    case Form::esn_decimal:
    case Form::esn_amps:
    case Form::esn_tacs:
    case Form::meid_decimal:
    case Form::imei:
    case Form::imeisv:
    case Form::eid:
        return "decimal digit";
    default:
        return "hex digit";
    }
}

std::string_view expected_length(Form form) {
    switch (form) {
    case Form::esn_hex:
        return "an ESN has 8 hex digits";
    case Form::esn_decimal:
        return "a decimal ESN has 11 digits";
    case Form::esn:
        return "an ESN has 8 hex or 11 decimal digits";
    case Form::meid_hex:
        return "an MEID has 14 hex digits, 15 with its check digit";
    case Form::meid_decimal:
        return "a decimal MEID has 18 digits, 19 with its check digit";
    case Form::meid:
        return "an MEID has 14 hex or 18 decimal digits, one more with its check digit";
    case Form::imei:
        return "an IMEI has 15 digits";
    case Form::imeisv:
        return "an IMEISV has 16 digits";
    case Form::eid:
        return "an EID has 32 digits";
    default:
        return "an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 decimal digits "
               "(one more with its check digit), an IMEI 15 digits, an IMEISV 16, an EID 32";
    }
}

template <std::size_t N>
void append_count(FixedText<N>& text, std::size_t count, std::string_view noun) {
    append_decimal(text, count);
    text.push_back(' ');
    text.append(noun);
    if (count != 1) {
        text.push_back('s');
    }
}

} // namespace

ErrorText describe(const ParseError& error) {
    ErrorText text;
    switch (error.kind) {
    case ErrorKind::not_a_digit:
        text.push_back('"');
        append_shown(text, std::string_view(&error.character, 1));
        text.append("\" is not a ");
        text.append(digit_kind(error.form));
        break;
    case ErrorKind::wrong_length:
        text.append("wrong length: ");
        if (error.field == FieldName::whole) {
            append_count(text, error.count, "digit");
            text.append("; ");
            text.append(expected_length(error.form));
        } else {
            const FieldInfo info = field_info(error.field);
            append_count(text, error.count, "digit");
            text.append(" in the ");
            text.append(info.name);
            text.append(", which has ");
            append_decimal(text, info.width);
        }
        break;
    case ErrorKind::out_of_range: {
        const FieldInfo info = field_info(error.field);
        text.append(info.name);
        text.push_back(' ');
        append_decimal(text, error.value);
        text.append(" is out of range 0-");
        append_decimal(text, info.max);
        break;
    }
    case ErrorKind::wrong_check_digit:
        text.append("wrong check digit ");
        append_shown(text, std::string_view(&error.character, 1));
        text.append(", expected ");
        append_shown(text, std::string_view(&error.expected, 1));
        break;
    case ErrorKind::wrong_check_digits:
        text.append("wrong check digits ");
        append_decimal(text, error.value, 2);
        text.append(", expected ");
        append_decimal(text, error.count, 2);
        break;
    case ErrorKind::wrong_field_count:
        text.append("wrong number of fields: ");
        append_decimal(text, error.count);
        text.append("; AMPS has 2 separated by /, TACS 4");
        break;
    }
    return text;
}

} // namespace esn
