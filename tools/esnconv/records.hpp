// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The three output formats of esnconv: text for a person, CSV for spreadsheets and JSON Lines for
// scripts. Each input line gives one record; in CSV and JSON a line that does not convert gives an
// error record in its place, so that results join back to the input by line number.

#include "esn/ids.hpp"
#include "output.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace esnconv {

enum class Format { text, csv, json };

// A text as it can be shown on a terminal: printable ASCII as it is, backslash and double quote
// escaped, everything else as \t, \r, \n or \xNN.
void append_escaped(OutputBuffer& out, std::string_view text);
// One CSV field, always quoted, with inner quotes doubled.
void append_csv_field(OutputBuffer& out, std::string_view text);
// A JSON string with its quotes. Bytes that are not valid UTF-8 become U+FFFD, so the output is
// valid JSON whatever the input.
void append_json_string(OutputBuffer& out, std::string_view text);

class RecordWriter {
  public:
    RecordWriter(Format format, OutputBuffer& out) : format_(format), out_(out) {}

    void begin(); // the CSV header
    void write(std::size_t line, std::string_view input, const esn::Identifier& id);
    // Text output has no error records: the reason goes to standard error only.
    void write_error(std::size_t line, std::string_view input, std::string_view reason);

    // Whether a record was written, by this writer or, as told, by another before it.
    [[nodiscard]] bool wrote_records() const { return !first_; }
    void follow_records() { first_ = false; }

  private:
    // The input at `at` in the buffer as it is when it needs no escape; otherwise through escape,
    // after which room is reserved again. Returns where the record goes on.
    template <class Escape>
    char* put_input(char* at, std::string_view input, bool quoted, Escape escape);

    // The line number in decimal at `at`; returns its end.
    char* put_line(char* at, std::size_t line);
    // Counts up the digits, and their copy at `at`, by one; false when they are all nines.
    bool count_up_line(char* at);

    Format format_;
    OutputBuffer& out_;
    bool first_ = true;
    // The decimal text of the line number last written: consecutive lines, the usual case, only
    // count up its last digits instead of dividing it again.
    std::array<char, 20> line_digits_{};
    std::size_t line_size_ = 0;
    std::size_t line_ = 0;
};

} // namespace esnconv
