// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading UTF-8 and showing any bytes safely on a terminal: the one decoder and the one escaper
// that the identifier layer's reasons, esnconv's output and the window's typed text share.

#include <array>
#include <cstddef>
#include <string_view>

namespace esn {

// A character of UTF-8 text: its code point and how many bytes it takes.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
    friend bool operator==(const Utf8Char&, const Utf8Char&) = default;
};

// The character at the start of text when it begins with well-formed UTF-8 (RFC 3629: the
// shortest form, no surrogate, nothing above U+10FFFF, nothing cut short); length 0 when it does
// not, or text is empty.
[[nodiscard]] Utf8Char decode_utf8(std::string_view text);

// Appends text to out (anything with append(std::string_view)) as it can be shown on a terminal
// and read back: printable ASCII as it is, the backslash and the double quote escaped (\\, \"),
// the tab, carriage return and line feed as \t, \r and \n, and every other byte as \xNN.
template <class Out>
void append_shown(Out& out, std::string_view text) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    while (!text.empty()) {
        std::size_t plain = 0;
        for (; plain < text.size(); ++plain) {
            const auto byte = static_cast<unsigned char>(text[plain]);
            if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '"') {
                break;
            }
        }
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        switch (byte) {
        case '\\':
            out.append("\\\\");
            break;
        case '"':
            out.append("\\\"");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\n':
            out.append("\\n");
            break;
        default: {
            const std::array<char, 4> escape{'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
            out.append(std::string_view(escape.data(), escape.size()));
        }
        }
    }
}

} // namespace esn
