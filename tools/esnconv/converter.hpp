// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One identifier at a time: parse it, write its record, and report a bad one on standard error
// with where it came from ("esnconv: line 4: ...", with the source first when there are several).

#include "esnconv/output.hpp"
#include "esnconv/records.hpp"

#include <cstddef>
#include <string_view>

namespace esnconv {

enum class Origin { argument, line };

// The longest line converted: a longer one is an error ("line too long"). Also the size of the
// blocks that standard input is read in.
inline constexpr std::size_t line_capacity = std::size_t{1} << 20;

// How much of an input a message on standard error echoes; a longer one is cut and marked so.
inline constexpr std::size_t echoed_input = 64;

// The start of every message on standard error.
inline constexpr std::string_view message_prefix = "esnconv: ";

class Converter {
  public:
    Converter(Format format, OutputBuffer& out, OutputBuffer& err);

    void begin() { records_.begin(); }
    // The source of the lines that follow, as RecordWriter::set_source; empty when there is one.
    void set_source(std::string_view source) {
        source_ = source;
        records_.set_source(source);
    }
    // Blank text (nothing but spaces and tabs) is passed over, but a blank argument is an error
    // ("empty identifier"). too_long marks a line that did not fit the input buffer; text is then
    // its beginning.
    void convert(Origin origin, std::size_t number, std::string_view text, bool too_long = false);
    // The lines of a text in memory (see LineSplitter), numbered from first_line; a line longer
    // than line_capacity is converted as too long. after_cr: the text follows a "\r" that ended a
    // line.
    void convert_lines(std::string_view text, std::size_t first_line, std::size_t line_capacity,
                       bool after_cr = false);

    [[nodiscard]] std::size_t converted() const { return converted_; }
    [[nodiscard]] std::size_t failures() const { return failures_; }

    [[nodiscard]] bool all_converted() const { return failures_ == 0; }
    [[nodiscard]] bool wrote_records() const { return records_.wrote_records(); }
    void follow_records() { records_.follow_records(); }

  private:
    void fail(Origin origin, std::size_t number, std::string_view input, std::string_view reason);

    RecordWriter records_;
    OutputBuffer& out_;
    OutputBuffer& err_;
    std::string_view source_;
    std::size_t converted_ = 0;
    std::size_t failures_ = 0;
};

} // namespace esnconv
