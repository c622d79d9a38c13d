// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/records.hpp"

#include "esn/text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace esnconv {

namespace {

constexpr std::string_view pseudo_note = "pseudo-ESN, not unique";

void append_number(OutputBuffer& out, std::size_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(
        std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

void json_key(OutputBuffer& out, std::string_view key) {
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void json_field(OutputBuffer& out, std::string_view key, std::string_view value) {
    json_key(out, key);
    append_json_string(out, value);
}

} // namespace

void append_escaped(OutputBuffer& out, std::string_view text) {
    esn::append_shown(out, text);
}

namespace {

// What a spreadsheet takes for the start of a formula.
// A lookup: it runs on every record.
constexpr std::array<bool, 256> formula_starts = [] {
    std::array<bool, 256> starts{};
    for (const char c : std::string_view("=+-@\t\r")) {
        starts[static_cast<unsigned char>(c)] = true;
    }
    return starts;
}();

// Blanks that a spreadsheet may trim before it reads a cell: the Unicode spaces and the
// byte-order mark (ASCII spaces and tabs are checked before this).
bool is_wide_blank(char32_t c) {
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The full-width forms of = + - @, which some spreadsheets read as the ASCII ones.
bool is_wide_formula_start(char32_t c) {
    return c == 0xFF1D || c == 0xFF0B || c == 0xFF0D || c == 0xFF20;
}

// Whether a spreadsheet would take text for a formula once it has trimmed the blanks at its start.
bool starts_formula_after_blanks(std::string_view text) {
    while (!text.empty()) {
        const char c = text.front();
        if (c == '=' || c == '+' || c == '-' || c == '@') {
            return true;
        }
        if (c == ' ' || c == '\t') {
            text.remove_prefix(1);
            continue;
        }
        const esn::Utf8Char ch = esn::decode_utf8(text);
        if (ch.length == 0) {
            return false;
        }
        if (is_wide_formula_start(ch.code)) {
            return true;
        }
        if (!is_wide_blank(ch.code)) {
            return false;
        }
        text.remove_prefix(ch.length);
    }
    return false;
}

// Whether a spreadsheet would take text for a formula: at its start (a tab or a carriage return
// there among the signs), or once it has trimmed the blanks before it. Inlined: what nearly every
// input starts with, an ASCII character that is neither a sign nor a blank, answers at once.
[[gnu::always_inline]] inline bool starts_formula(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(text.front());
    if (formula_starts[first]) {
        return true;
    }
    return (first >= 0x80 || first == ' ') && starts_formula_after_blanks(text);
}

// The text of a CSV or TSV cell: valid UTF-8 as it is, control bytes, backslashes and other bytes
// escaped as by append_escaped; in CSV a double quote doubled, in TSV escaped.
template <bool Tsv>
void append_cell_text(OutputBuffer& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t run = esn::plain_length(text);
        out.append(text.substr(0, run));
        text.remove_prefix(run);
        if (text.empty()) {
            break;
        }
        std::size_t used = 1;
        if (text.front() == '"') {
            out.append(Tsv ? "\\\"" : "\"\"");
        } else if (const esn::Utf8Char ch = esn::decode_utf8(text); ch.code >= 0x80) {
            // Past ASCII, whose controls and backslash are escaped below.
            if (esn::is_hidden_control(ch.code)) {
                esn::append_u_escape(out, ch.code, "0123456789ABCDEF");
            } else {
                out.append(text.substr(0, ch.length));
            }
            used = ch.length;
        } else {
            append_escaped(out, text.substr(0, 1));
        }
        text.remove_prefix(used);
    }
}

} // namespace

void append_csv_field(OutputBuffer& out, std::string_view text) {
    out.push_back('"');
    if (starts_formula(text)) {
        out.push_back('\'');
    }
    append_cell_text<false>(out, text);
    out.push_back('"');
}

void append_tsv_field(OutputBuffer& out, std::string_view text) {
    if (starts_formula(text)) {
        out.push_back('\'');
    }
    append_cell_text<true>(out, text);
}

void append_json_string(OutputBuffer& out, std::string_view text) {
    esn::append_json_string(out, text);
}

namespace {

// The columns of CSV and TSV; those after "error" came later, so that readers that take the
// columns by position keep working.
constexpr std::array<std::string_view, 20> columns{"line",         "kind",
                                                   "input",        "esn_hex",
                                                   "esn_decimal",  "esn_amps",
                                                   "esn_tacs",     "manufacturer_code",
                                                   "meid_hex",     "meid_hex_check_digit",
                                                   "meid_decimal", "meid_decimal_check_digit",
                                                   "note",         "error",
                                                   "imei",         "tac",
                                                   "imei_serial",  "software_version",
                                                   "source",       "eid"};

} // namespace

void RecordWriter::begin() {
    if (format_ != Format::csv && format_ != Format::tsv) {
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            out_.push_back(format_ == Format::csv ? ',' : '\t');
        }
        out_.append(columns[i]);
    }
    out_.push_back('\n');
}

namespace {

// Room reserved for a record: all of it but an input longer than plain_input_max, or one that
// needs escaping, which goes through the escaping functions instead.
constexpr std::size_t record_room = 1024;
constexpr std::size_t plain_input_max = 256;

template <std::size_t N>
char* put(char* at, const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    return at + N - 1;
}

char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// A manufacturer code, 0 to 255, without leading zeros. Without branches where the bytes of a word
// are in memory order, as codes of one, two and three digits mix at random.
char* put_code(char* at, std::uint32_t code) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint32_t length =
            1 + static_cast<std::uint32_t>(code >= 10) + static_cast<std::uint32_t>(code >= 100);
        const std::uint32_t digits = (code / 100) | ((code / 10 % 10) << 8) | ((code % 10) << 16);
        // The last length digits of the three, in one store: the room is reserved.
        const std::uint32_t text = (digits + 0x303030) >> (8 * (3 - length));
        std::memcpy(at, &text, 4);
        return at + length;
    }
    if (code >= 100) {
        *at++ = static_cast<char>('0' + code / 100);
        code %= 100;
        *at++ = static_cast<char>('0' + code / 10);
    } else if (code >= 10) {
        *at++ = static_cast<char>('0' + code / 10);
    }
    *at++ = static_cast<char>('0' + code % 10);
    return at;
}

// A pseudo-ESN rebuilt with its manufacturer code as a constant: its code's digits become
// literals, and where the record goes on after them no longer waits for the hash.
esn::Esn with_known_code(esn::Esn pseudo_esn) {
    return esn::Esn(esn::layout::manufacturer.put(esn::pseudo_esn_manufacturer) |
                    esn::layout::serial.put(pseudo_esn.serial()));
}

// Printable ASCII but the quote and the backslash: every format takes it as it is. Eight bytes at
// a time, as it runs over every input.
bool is_plain_word(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    // Exact for whether any byte is zero, or below n for n up to 128.
    const auto any_below = [](std::uint64_t bytes, std::uint64_t n) {
        return (bytes - n * ones) & ~bytes & highs;
    };
    const std::uint64_t bad =
        (word & highs) | any_below(word, 0x20) | any_below(word ^ (0x7F * ones), 1) |
        any_below(word ^ (0x22 * ones), 1) | any_below(word ^ (0x5C * ones), 1);
    return bad == 0;
}

#if defined(__SSE2__) && defined(__x86_64__)
// The bytes of a vector that are not plain: taken as signed, bytes of 0x80 and more are below 0x20
// too.
__m128i not_plain(__m128i bytes) {
    const __m128i controls = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
    const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    return _mm_or_si128(controls, escaped);
}
#endif

// Whether two words are both plain, in one vector on x86-64.
bool are_plain_words(std::uint64_t first, std::uint64_t second) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_movemask_epi8(not_plain(
               _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)))) == 0;
#else
    return is_plain_word(first) && is_plain_word(second);
#endif
}

bool is_plain(std::string_view text) {
    if (text.size() < 8) {
        bool plain = true;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            plain &= byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
        }
        return plain;
    }
    std::uint64_t word = 0;
    bool plain = true;
    for (std::size_t i = 0; i + 8 < text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        plain &= is_plain_word(word);
    }
    // The last word, which overlaps the one before when the size is not a multiple of 8.
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    return plain && is_plain_word(word);
}

// The first column of the text format: two spaces, then the label padded to 21 characters.
constexpr std::size_t label_width = 23;
using Label = std::array<char, label_width>;

constexpr Label text_label(std::string_view prefix, std::string_view label) {
    Label result{};
    result.fill(' ');
    std::size_t at = 2;
    for (const char c : prefix) {
        result[at++] = c;
    }
    for (const char c : label) {
        result[at++] = c;
    }
    return result;
}

char* put(char* at, const Label& label) {
    std::memcpy(at, label.data(), label.size());
    return at + label.size();
}

struct EsnLabels {
    Label hex;
    Label decimal;
    Label amps;
    Label tacs;
};

constexpr EsnLabels esn_labels{text_label("", "hex"), text_label("", "decimal"),
                               text_label("", "AMPS"), text_label("", "TACS")};
constexpr EsnLabels pseudo_esn_labels{
    text_label("pseudo-ESN ", "hex"), text_label("pseudo-ESN ", "decimal"),
    text_label("pseudo-ESN ", "AMPS"), text_label("pseudo-ESN ", "TACS")};
constexpr Label manufacturer_label = text_label("", "manufacturer code");
constexpr Label meid_hex_label = text_label("", "hex");
constexpr Label meid_decimal_label = text_label("", "decimal");

// The decimal and AMPS forms are both written from the digits in registers (inlined, the compiler
// formats them once): copied from the one to the other, the wide loads of the copy would wait for
// the narrow stores of the digits.
[[gnu::always_inline]] inline char* text_esn(char* at, esn::Esn esn, const EsnLabels& labels) {
    at = esn.put_hex(put(at, labels.hex));
    *at++ = '\n';
    at = put(at, labels.decimal);
    at = esn.put_decimal(at);
    *at++ = '\n';
    at = esn.put_amps(put(at, labels.amps));
    *at++ = '\n';
    at = esn.put_tacs(put(at, labels.tacs));
    *at++ = '\n';
    return at;
}

[[gnu::always_inline]] inline char* json_esn(char* at, esn::Esn esn, bool with_manufacturer) {
    at = esn.put_hex(put(at, "{\"hex\":\""));
    at = put(at, "\",\"decimal\":\"");
    at = esn.put_decimal(at);
    at = esn.put_amps(put(at, "\",\"amps\":\""));
    at = esn.put_tacs(put(at, "\",\"tacs\":\""));
    *at++ = '"';
    if (with_manufacturer) {
        at = put_code(put(at, ",\"manufacturer_code\":"), esn.manufacturer());
        if (esn.is_pseudo()) {
            at = put(put(put(at, ",\"note\":\""), pseudo_note), "\"");
        }
    }
    *at++ = '}';
    return at;
}

} // namespace

namespace {

// Up to 8 digits of a number below 10^8, without leading zeros (but a 0 alone): formatted all 8 in
// one word, the zeros before the first digit shifted out, and stored whole (the room is reserved,
// and what lies past the number is written over next).
char* put_short_number(char* at, std::uint32_t value) {
    const std::uint64_t digits = esn::detail::decimal_bytes(value);
    // The most significant digit is in the low byte: the leading zeros are the low zero bytes.
    const int zeros = digits == 0 ? 7 : __builtin_ctzll(digits) / 8;
    const std::uint64_t text = (digits + 0x3030303030303030) >> (8 * zeros);
    std::memcpy(at, &text, 8);
    return at + 8 - zeros;
}

} // namespace

char* RecordWriter::put_line(char* at, std::size_t line) {
    // Formatted from the number alone, a few multiplications for up to 16 digits: nothing is
    // carried in memory from one record to the next for the next to wait on.
    constexpr std::uint64_t eight_digits = 100000000;
    // 64 bits wide wherever size_t is narrower (WebAssembly's is 32).
    const std::uint64_t number = line;
    if constexpr (esn::detail::little_endian) {
        if (number < eight_digits) {
            return put_short_number(at, static_cast<std::uint32_t>(number));
        }
        if (number < eight_digits * eight_digits) {
            at = put_short_number(at, static_cast<std::uint32_t>(number / eight_digits));
            return esn::detail::put_decimal<8>(at,
                                               static_cast<std::uint32_t>(number % eight_digits));
        }
    }
    return std::to_chars(at, at + 20, line).ptr;
}

namespace {

constexpr std::string_view kind_name(esn::Given given) {
    switch (given) {
    case esn::Given::esn:
        return "ESN";
    case esn::Given::meid:
        return "MEID";
    case esn::Given::imei:
        return "IMEI";
    case esn::Given::imeisv:
        return "IMEISV";
    case esn::Given::eid:
        return "EID";
    }
    return "MEID";
}

// The text before the input in each format, for each kind, padded so that it is copied with one
// copy of fixed size (the room is reserved, and what lies past it is written over next): a copy
// of the kind's own length would be a call of memcpy on every record.
struct KindPrefix {
    std::array<char, 32> text{};
    std::size_t size = 0;
};
using KindPrefixes = std::array<KindPrefix, 5>;

template <class Make>
constexpr KindPrefixes kind_prefixes(Make make) {
    KindPrefixes prefixes{};
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        const std::string_view kind = kind_name(static_cast<esn::Given>(i));
        std::size_t at = 0;
        for (const std::string_view piece : make(kind)) {
            for (const char c : piece) {
                prefixes[i].text[at++] = c;
            }
        }
        prefixes[i].size = at;
    }
    return prefixes;
}

constexpr KindPrefixes text_kinds = kind_prefixes([](std::string_view kind) {
    return std::array<std::string_view, 2>{kind, " "};
});
constexpr KindPrefixes csv_kinds = kind_prefixes([](std::string_view kind) {
    return std::array<std::string_view, 3>{",\"", kind, "\","};
});
constexpr KindPrefixes tsv_kinds = kind_prefixes([](std::string_view kind) {
    return std::array<std::string_view, 3>{"\t", kind, "\t"};
});
constexpr KindPrefixes json_kinds = kind_prefixes([](std::string_view kind) {
    return std::array<std::string_view, 3>{",\"kind\":\"", kind, "\",\"input\":"};
});

char* put_kind(char* at, const KindPrefixes& prefixes, esn::Given given) {
    const KindPrefix& prefix = prefixes[static_cast<std::size_t>(given)];
    std::memcpy(at, prefix.text.data(), prefix.text.size());
    return at + prefix.size;
}

// The IMEI of an MEID whose digits are all decimal: its 14 digits and the check digit.
char* put_imei(char* at, esn::Meid meid) {
    at = meid.put_hex(at);
    *at++ = meid.hex_check_digit();
    return at;
}

constexpr Label imei_label = text_label("", "IMEI");
constexpr Label tac_label = text_label("", "TAC");
constexpr Label imei_serial_label = text_label("", "IMEI serial number");
constexpr Label software_version_label = text_label("", "software version");
constexpr Label source_label = text_label("", "source");
constexpr Label meid_hex_given_label = text_label("MEID ", "hex");
constexpr Label meid_decimal_given_label = text_label("MEID ", "decimal");
constexpr Label eid_label = text_label("", "EID");
constexpr Label eid_check_digits_label = text_label("", "check digits");

char* text_imei(char* at, esn::Meid meid, const esn::Reading& reading) {
    at = put(at, imei_label);
    const char* imei = at;
    at = put_imei(at, meid);
    at = put(put(at, "\n"), tac_label);
    at = put(put(at, std::string_view(imei, 8)), "\n");
    at = put(at, imei_serial_label);
    at = put(put(at, std::string_view(imei + 8, 6)), "\n");
    if (reading.given == esn::Given::imeisv) {
        at = put(at, software_version_label);
        at = esn::detail::put_decimal<2>(at, reading.software_version);
        *at++ = '\n';
    }
    return at;
}

// The text record's lines of an MEID, and of the IMEI it is.
char* text_meid(char* at, esn::Meid meid, esn::Esn pseudo_esn, const esn::Reading& reading) {
    const bool imei_given = reading.given != esn::Given::meid;
    at = meid.put_hex(put(at, imei_given ? meid_hex_given_label : meid_hex_label));
    at = put(at, ", check digit ");
    *at++ = meid.hex_check_digit();
    *at++ = '\n';
    at = meid.put_decimal(put(at, imei_given ? meid_decimal_given_label : meid_decimal_label));
    at = put(at, ", check digit ");
    *at++ = meid.decimal_check_digit();
    *at++ = '\n';
    at = text_esn(at, with_known_code(pseudo_esn), pseudo_esn_labels);
    if (meid.is_imei()) {
        at = text_imei(at, meid, reading);
    }
    return at;
}

// The JSON record's members of an MEID, and of the IMEI it is.
char* json_meid(char* at, esn::Meid meid, esn::Esn pseudo_esn, const esn::Reading& reading) {
    at = meid.put_hex(put(at, ",\"meid\":{\"hex\":\""));
    at = put(at, "\",\"hex_check_digit\":\"");
    *at++ = meid.hex_check_digit();
    at = meid.put_decimal(put(at, "\",\"decimal\":\""));
    at = put(at, "\",\"decimal_check_digit\":\"");
    *at++ = meid.decimal_check_digit();
    at = json_esn(put(at, "\"},\"pseudo_esn\":"), with_known_code(pseudo_esn), false);
    if (meid.is_imei()) {
        at = put(at, ",\"imei\":{\"number\":\"");
        const char* imei = at;
        at = put_imei(at, meid);
        at = put(at, "\",\"check_digit\":\"");
        *at++ = imei[14];
        at = put(put(put(at, "\",\"tac\":\""), std::string_view(imei, 8)),
                 "\",\"serial_number\":\"");
        at = put(put(at, std::string_view(imei + 8, 6)), "\"");
        if (reading.given == esn::Given::imeisv) {
            at = put(at, ",\"software_version\":\"");
            at = put(esn::detail::put_decimal<2>(at, reading.software_version), "\"");
        }
        *at++ = '}';
    }
    return at;
}

// Cells of CSV (quoted) and TSV (bare).
template <bool Tsv>
struct Cells {
    static constexpr std::string_view open = Tsv ? "" : "\"";         // before a text cell
    static constexpr std::string_view close = Tsv ? "\t" : "\",";     // after one, and a separator
    static constexpr std::string_view between = Tsv ? "\t" : "\",\""; // close, then open
    static constexpr char separator = Tsv ? '\t' : ',';
    static constexpr std::string_view esn_kind = Tsv ? "\tESN\t" : ",\"ESN\",";

    // A run of empty cells: a copy of fixed size, of which what lies past the run is written over
    // next (the room is reserved).
    template <std::size_t Count>
    static char* empty(char* at) {
        static_assert(Count <= 16);
        static constexpr auto separators = [] {
            std::array<char, 16> run{};
            run.fill(separator);
            return run;
        }();
        std::memcpy(at, separators.data(), separators.size());
        return at + Count;
    }
};

template <bool Tsv>
[[gnu::always_inline]] inline char* delimited_esn(char* at, esn::Esn esn) {
    using C = Cells<Tsv>;
    at = put(at, C::open);
    at = esn.put_hex(at);
    at = put(at, C::between);
    at = esn.put_decimal(at);
    at = put(at, C::between);
    at = esn.put_amps(at);
    at = put(at, C::between);
    at = esn.put_tacs(at);
    at = put(at, C::close);
    return put_code(at, esn.manufacturer());
}

} // namespace

char* RecordWriter::put_source_cell(char* at) {
    out_.commit(at);
    if (format_ == Format::tsv) {
        append_tsv_field(out_, source_);
    } else {
        append_csv_field(out_, source_);
    }
    return out_.reserve(record_room);
}

char* RecordWriter::put_eid_cell(char* at, const esn::Eid& eid) const {
    const bool quoted = format_ == Format::csv;
    if (quoted) {
        *at++ = '"';
    }
    at = eid.put_number(at);
    if (quoted) {
        *at++ = '"';
    }
    return at;
}

char* RecordWriter::put_source_line(char* at, std::size_t line) {
    if (source_.empty()) {
        return at;
    }
    at = put(at, source_label);
    if (source_ == "argument") {
        at = put(at, "argument ");
    } else {
        out_.commit(at);
        append_escaped(out_, source_);
        at = put(out_.reserve(record_room), ", line ");
    }
    at = put_line(at, line);
    *at++ = '\n';
    return at;
}

// Inlined, as put_delimited below: for an identifier the call costs more than its check and copy.
template <class Escape>
[[gnu::always_inline]] inline char* RecordWriter::put_input(char* at, std::string_view input,
                                                            bool quoted, bool spreadsheet,
                                                            Escape escape) {
    // Identifiers, 8 to 16 characters, in two words that may overlap, checked and copied as they
    // are loaded.
    if (input.size() >= 8 && input.size() <= 16) {
        const std::size_t last_at = input.size() - 8;
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        std::memcpy(&first, input.data(), 8);
        std::memcpy(&last, input.data() + last_at, 8);
        if (are_plain_words(first, last) && (!spreadsheet || !starts_formula(input))) {
            if (quoted) {
                *at++ = '"';
            }
            std::memcpy(at, &first, 8);
            std::memcpy(at + last_at, &last, 8);
            at += input.size();
            if (quoted) {
                *at++ = '"';
            }
            return at;
        }
    }
#if defined(__SSE2__) && defined(__x86_64__)
    // Decimal MEIDs and EIDs, 17 to 32 characters, likewise in two vectors.
    if (input.size() > 16 && input.size() <= 32) {
        const std::size_t last_at = input.size() - 16;
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input.data()));
        const __m128i last =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(input.data() + last_at));
        if (_mm_movemask_epi8(_mm_or_si128(not_plain(first), not_plain(last))) == 0 &&
            (!spreadsheet || !starts_formula(input))) {
            if (quoted) {
                *at++ = '"';
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + last_at), last);
            at += input.size();
            if (quoted) {
                *at++ = '"';
            }
            return at;
        }
    }
#endif
    // In a spreadsheet's formats, input that would be taken for a formula goes through escape too.
    if (input.size() <= plain_input_max && is_plain(input) &&
        (!spreadsheet || (!input.empty() && !starts_formula(input)))) {
        if (quoted) {
            *at++ = '"';
        }
        at = put(at, input);
        if (quoted) {
            *at++ = '"';
        }
        return at;
    }
    out_.commit(at);
    escape(out_, input);
    return out_.reserve(record_room);
}

// Inlined: the calls, on every record, cost more than the work of a short one.
template <bool Tsv>
[[gnu::always_inline]] inline char*
RecordWriter::put_delimited(char* at, std::size_t line, std::string_view input,
                            const esn::Reading& reading, esn::Esn pseudo_esn) {
    using C = Cells<Tsv>;
    const esn::Esn* esn = std::get_if<esn::Esn>(&reading.id);
    const esn::Meid* meid = std::get_if<esn::Meid>(&reading.id);
    const esn::Eid* eid = std::get_if<esn::Eid>(&reading.id);
    at = put_line(at, line);
    // ESNs, the most common, take a literal.
    at = esn != nullptr ? put(at, C::esn_kind)
                        : put_kind(at, Tsv ? tsv_kinds : csv_kinds, reading.given);
    at = put_input(at, input, !Tsv, true, Tsv ? append_tsv_field : append_csv_field);
    *at++ = C::separator;
    if (esn != nullptr) {
        at = delimited_esn<Tsv>(at, *esn);
        // The MEID's four cells; after the note, no error and no IMEI.
        if (esn->is_pseudo()) {
            at = put(C::template empty<5>(at), C::open);
            at = put(at, pseudo_note);
            at = C::template empty<5>(put(at, C::close));
        } else {
            at = C::template empty<11>(at);
        }
        return put_row_end(at);
    }
    if (eid != nullptr) {
        // Nothing but the EID's own cell, after the source.
        return put_row_end(C::template empty<15>(at), eid);
    }
    // A copy that the stores of the record cannot change, so that its digits are worked out once
    // for its decimal form and its check digit.
    const esn::Meid id = *meid;
    at = delimited_esn<Tsv>(at, with_known_code(pseudo_esn));
    *at++ = C::separator;
    at = put(at, C::open);
    at = put(id.put_hex(at), C::between);
    *at++ = id.hex_check_digit();
    at = put(at, C::between);
    at = put(id.put_decimal(at), C::between);
    *at++ = id.decimal_check_digit();
    at = put(put(put(at, C::between), pseudo_note), C::close);
    *at++ = C::separator; // no error
    if (id.is_imei()) {
        at = put(at, C::open);
        const char* imei = at;
        at = put(put_imei(at, id), C::between);
        at = put(put(at, std::string_view(imei, 8)), C::between);
        at = put(put(at, std::string_view(imei + 8, 6)), C::close);
        if (reading.given == esn::Given::imeisv) {
            at = put(at, C::open);
            at = put(esn::detail::put_decimal<2>(at, reading.software_version), C::close);
        } else {
            *at++ = C::separator;
        }
    } else {
        at = C::template empty<4>(at);
    }
    return put_row_end(at);
}

// Each record is written in place into the output buffer: the fixed parts as copies of literals,
// the notations straight from the value.
void RecordWriter::write(std::size_t line, std::string_view input, const esn::Reading& reading) {
    const esn::Esn* esn = std::get_if<esn::Esn>(&reading.id);
    const esn::Meid* meid = std::get_if<esn::Meid>(&reading.id);
    const esn::Eid* eid = std::get_if<esn::Eid>(&reading.id);
    char* at = out_.reserve(record_room);
    // The hash first, so that the rest of the record is written while it is worked out.
    const esn::Esn pseudo_esn = meid != nullptr ? meid->pseudo_esn() : esn::Esn();
    switch (format_) {
    case Format::text: {
        if (!first_) {
            *at++ = '\n';
        }
        at = put_kind(at, text_kinds, reading.given);
        at = put_input(at, input, false, false, append_escaped);
        *at++ = '\n';
        at = put_source_line(at, line);
        if (esn != nullptr) {
            at = text_esn(at, *esn, esn_labels);
            at = put_code(put(at, manufacturer_label), esn->manufacturer());
            if (esn->is_pseudo()) {
                at = put(put(put(at, " ("), pseudo_note), ")");
            }
            *at++ = '\n';
            break;
        }
        if (eid != nullptr) {
            at = put(eid->put_number(put(at, eid_label)), "\n");
            at = put(at, eid_check_digits_label);
            at = put(esn::detail::put_decimal<2>(at, eid->check_digits()), "\n");
            break;
        }
        at = text_meid(at, *meid, pseudo_esn, reading);
        break;
    }
    case Format::csv:
        at = put_delimited<false>(at, line, input, reading, pseudo_esn);
        break;
    case Format::tsv:
        at = put_delimited<true>(at, line, input, reading, pseudo_esn);
        break;
    case Format::json:
        at = put_line(put(at, "{\"line\":"), line);
        if (!source_.empty()) {
            out_.commit(put(at, ",\"source\":"));
            append_json_string(out_, source_);
            at = out_.reserve(record_room);
        }
        at = put_kind(at, json_kinds, reading.given);
        at = put_input(at, input, true, false, append_json_string);
        if (esn != nullptr) {
            at = json_esn(put(at, ",\"esn\":"), *esn, true);
        } else if (eid != nullptr) {
            at = eid->put_number(put(at, ",\"eid\":{\"number\":\""));
            at = put(at, "\",\"check_digits\":\"");
            at = put(esn::detail::put_decimal<2>(at, eid->check_digits()), "\"}");
        } else {
            at = json_meid(at, *meid, pseudo_esn, reading);
        }
        at = put(at, "}\n");
        break;
    }
    out_.commit(at);
    first_ = false;
}

void RecordWriter::write_error(std::size_t line, std::string_view input, std::string_view reason) {
    switch (format_) {
    case Format::text:
        return;
    case Format::csv:
    case Format::tsv: {
        const bool tsv = format_ == Format::tsv;
        const auto field = tsv ? append_tsv_field : append_csv_field;
        append_number(out_, line);
        out_.append(tsv ? "\terror\t" : ",\"error\",");
        field(out_, input);
        out_.append(tsv ? "\t\t\t\t\t\t\t\t\t\t\t" : ",,,,,,,,,,,");
        field(out_, reason);
        out_.append(tsv ? "\t\t\t\t\t" : ",,,,,");
        out_.commit(put_row_end(out_.reserve(record_room)));
        break;
    }
    case Format::json:
        out_.append("{\"line\":");
        append_number(out_, line);
        if (!source_.empty()) {
            out_.push_back(',');
            json_field(out_, "source", source_);
        }
        out_.append(",\"kind\":\"error\",");
        json_field(out_, "input", input);
        out_.push_back(',');
        json_field(out_, "error", reason);
        out_.append("}\n");
        break;
    }
}

} // namespace esnconv
