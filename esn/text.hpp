// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading UTF-8 and showing any bytes safely on a terminal or in JSON: the one decoder and the
// escapers that the identifier layer's reasons, esnconv's output, the library's records and the
// window's typed text share.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace esn {

// A character of UTF-8 text: its code point and how many bytes it takes.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
    friend bool operator==(const Utf8Char&, const Utf8Char&) = default;
};

// Appends the code point ch (at most U+10FFFF) to out in UTF-8.
inline void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The character at the start of text when it begins with well-formed UTF-8 (RFC 3629: the
// shortest form, no surrogate, nothing above U+10FFFF, nothing cut short); length 0 when it does
// not, or text is empty.
[[nodiscard]] Utf8Char decode_utf8(std::string_view text);

// How many of text's first bytes are printable ASCII other than the backslash and the double
// quote: what both escapers below copy as it is.
[[nodiscard]] constexpr std::size_t plain_length(std::string_view text) {
    std::size_t plain = 0;
    for (; plain < text.size(); ++plain) {
        const auto byte = static_cast<unsigned char>(text[plain]);
        if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '"') {
            break;
        }
    }
    return plain;
}

// The backslash escape that both escapers below write for the backslash, the double quote, the
// tab, the carriage return and the line feed; empty for any other byte.
[[nodiscard]] constexpr std::string_view c_escape(unsigned char byte) {
    switch (byte) {
    case '\\':
        return "\\\\";
    case '"':
        return "\\\"";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    case '\n':
        return "\\n";
    default:
        return {};
    }
}

// Appends text to out (anything with append(std::string_view)) as it can be shown on a terminal
// and read back: printable ASCII as it is, the backslash and the double quote escaped (\\, \"),
// the tab, carriage return and line feed as \t, \r and \n, and every other byte as \xNN.
template <class Out>
void append_shown(Out& out, std::string_view text) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    while (!text.empty()) {
        const std::size_t plain = plain_length(text);
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        if (const std::string_view escape = c_escape(byte); !escape.empty()) {
            out.append(escape);
        } else {
            const std::array<char, 4> hex{'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
            out.append(std::string_view(hex.data(), hex.size()));
        }
    }
}

// Valid UTF-8 that controls a terminal or reorders what is shown around it: the C1 controls and
// the bidirectional marks, embeddings, overrides and isolates. Written as escapes in every format.
[[nodiscard]] constexpr bool is_hidden_control(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A code point below U+10000 as \uXXXX, in the digits given (upper or lower case).
template <class Out>
void append_u_escape(Out& out, char32_t c, std::string_view digits) {
    const std::array<char, 6> escape{'\\',
                                     'u',
                                     digits[(c >> 12) & 0xF],
                                     digits[(c >> 8) & 0xF],
                                     digits[(c >> 4) & 0xF],
                                     digits[c & 0xF]};
    out.append(std::string_view(escape.data(), escape.size()));
}

// Appends text to out (anything with append(std::string_view)) as a JSON string with its quotes:
// printable ASCII as it is, the double quote and the backslash escaped, the tab, carriage return
// and line feed as \t, \r and \n, the other controls and the hidden ones as \u escapes, other
// valid UTF-8 as it is, and every byte that is not valid UTF-8 as \ufffd, so that the output is
// valid JSON whatever the input.
template <class Out>
void append_json_string(Out& out, std::string_view text) {
    constexpr std::string_view digits = "0123456789abcdef";
    out.append("\"");
    while (!text.empty()) {
        const std::size_t plain = plain_length(text);
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty()) {
            break;
        }
        std::size_t used = 1;
        if (const std::string_view escape = c_escape(static_cast<unsigned char>(text.front()));
            !escape.empty()) {
            out.append(escape);
        } else if (const Utf8Char ch = decode_utf8(text); ch.length == 0) {
            out.append("\\ufffd");
        } else {
            if (ch.code < 0x80 || is_hidden_control(ch.code)) {
                append_u_escape(out, ch.code, digits);
            } else {
                out.append(text.substr(0, ch.length));
            }
            used = ch.length;
        }
        text.remove_prefix(used);
    }
    out.append("\"");
}

} // namespace esn
