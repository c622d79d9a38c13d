// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/converter.hpp"

#include "esnconv/line_reader.hpp"

#include <array>
#include <charconv>

namespace esnconv {

namespace {

// Converts identifiers given as arguments or lines and counts the results. convert() trims the
// text and parses it; a good one goes to records_, a bad one to fail(), which writes an error
// record to the output and a message to err_. convert_lines() splits a text and sends each line
// through convert(), so one bad line does not stop those after it.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

Converter::Converter(Format format, OutputBuffer& out, OutputBuffer& err)
    : records_(format, out), out_(out), err_(err) {}

void Converter::convert(Origin origin, std::size_t number, std::string_view text, bool too_long) {
    if (too_long) {
        // The text is only the beginning of the line, so its size is not the line's. Cutting it to
        // echoed_input here keeps fail() from reporting that size as the whole length.
        fail(origin, number, text.substr(0, echoed_input), "line too long");
        return;
    }
    const std::string_view id = trimmed(text);
    if (id.empty()) {
        if (origin == Origin::argument) {
            fail(origin, number, text, "empty identifier");
        }
        return;
    }
    const esn::Parsed<esn::Reading> parsed = esn::read_identifier(id);
    if (!parsed) {
        fail(origin, number, text, esn::describe(parsed.error()));
        return;
    }
    // The record gets the text as it came, with its outer blanks; only the parser sees the trimmed
    // form.
    records_.write(number, text, *parsed);
    ++converted_;
}

void Converter::convert_lines(std::string_view text, std::size_t first_line,
                              std::size_t line_capacity, bool after_cr) {
    LineSplitter lines(after_cr);
    std::size_t number = first_line;
    for (std::string_view line; lines.next(text, line);) {
        const bool too_long = line.size() > line_capacity;
        // The number goes up for blank lines too, so messages match the lines of the input: from
        // 10, a bad line after one blank line is reported as 11. A line of exactly line_capacity
        // bytes still fits.
        convert(Origin::line, number++, too_long ? line.substr(0, line_capacity) : line, too_long);
    }
}

void Converter::fail(Origin origin, std::size_t number, std::string_view input,
                     std::string_view reason) {
    ++failures_;
    records_.write_error(number, input, reason);
    // Records before this one reach a shared terminal first.
    out_.flush();
    err_.append(message_prefix);
    if (origin == Origin::argument) {
        err_.append("argument ");
    } else {
        if (!source_.empty()) {
            append_escaped(err_, source_);
            err_.append(": ");
        }
        err_.append("line ");
    }
    // A 64-bit number has at most 20 digits, so to_chars has room enough. It writes no terminating
    // NUL, hence the length taken from its end pointer.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    err_.append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    err_.append(": \"");
    append_escaped(err_, input.substr(0, echoed_input));
    err_.push_back('"');
    // An input of 70 bytes shows its first 64, then "... (cut, 70 bytes in all)". The line number
    // is already in err_, so digits can be used again.
    if (input.size() > echoed_input) {
        err_.append("... (cut, ");
        err_.append(std::string_view(
            digits.data(),
            static_cast<std::size_t>(
                std::to_chars(digits.data(), digits.data() + digits.size(), input.size()).ptr -
                digits.data())));
        err_.append(" bytes in all)");
    }
    err_.append(": ");
    err_.append(reason);
    err_.push_back('\n');
    err_.flush();
}

} // namespace esnconv
