// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The output formats of esnconv: text for a person, CSV and TSV for spreadsheets and JSON Lines
// for scripts. Each input line gives one record; in CSV, TSV and JSON a line that does not convert
// gives an error record in its place, so that results join back to the input by line number (and
// by source, when the lines come from more than one).

#include "esn/ids.hpp"
#include "esnconv/output.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace esnconv {

enum class Format { text, csv, tsv, json };

// A text as it can be shown on a terminal: printable ASCII as it is, backslash and double quote
// escaped, everything else as \t, \r, \n or \xNN.
void append_escaped(OutputBuffer& out, std::string_view text);
// One CSV field, always quoted, with inner quotes doubled. Control bytes, backslashes and bytes
// that are not valid UTF-8 are escaped as in append_escaped; a field that a spreadsheet would take
// for a formula (starting with =, +, -, @, a tab or a carriage return) starts with a ' inside the
// quotes, which makes it text.
void append_csv_field(OutputBuffer& out, std::string_view text);
// One TSV field: as a CSV field but without quotes, and with tabs, line ends and double quotes
// escaped (a spreadsheet reads a field that starts with a quote as quoted).
void append_tsv_field(OutputBuffer& out, std::string_view text);
// A JSON string with its quotes. Bytes that are not valid UTF-8 become U+FFFD, so the output is
// valid JSON whatever the input.
void append_json_string(OutputBuffer& out, std::string_view text);

class RecordWriter {
  public:
    RecordWriter(Format format, OutputBuffer& out) : format_(format), out_(out) {}

    void begin(); // the CSV or TSV header
    void write(std::size_t line, std::string_view input, const esn::Reading& reading);
    // Text output has no error records: the reason goes to standard error only.
    void write_error(std::size_t line, std::string_view input, std::string_view reason);

    // Where the lines come from, given only when there is more than one source: "argument",
    // "standard input", or a file's name. Empty: records say nothing of it. The text is not
    // copied.
    void set_source(std::string_view source) { source_ = source; }

    // Whether a record was written, by this writer or, as told, by another before it.
    [[nodiscard]] bool wrote_records() const { return !first_; }
    void follow_records() { first_ = false; }

  private:
    // The input at `at` in the buffer as it is when it needs no escape; otherwise through escape,
    // after which room is reserved again. Returns where the record goes on.
    template <class Escape>
    char* put_input(char* at, std::string_view input, bool quoted, bool spreadsheet, Escape escape);
    template <bool Tsv>
    char* put_delimited(char* at, std::size_t line, std::string_view input,
                        const esn::Reading& reading, esn::Esn pseudo_esn);
    // The cell of the source, that of the EID (empty without one) and the line end, after the
    // cells before them; returns where the record goes on.
    char* put_row_end(char* at, const esn::Eid* eid = nullptr) {
        if (!source_.empty()) {
            at = put_source_cell(at);
        }
        *at++ = format_ == Format::tsv ? '\t' : ',';
        if (eid != nullptr) {
            at = put_eid_cell(at, *eid);
        }
        *at++ = '\n';
        return at;
    }
    char* put_source_cell(char* at);
    char* put_eid_cell(char* at, const esn::Eid& eid) const;
    // The text record's line that says where it came from.
    char* put_source_line(char* at, std::size_t line);

    // The line number in decimal at `at`; returns its end.
    static char* put_line(char* at, std::size_t line);

    Format format_;
    OutputBuffer& out_;
    std::string_view source_;
    bool first_ = true;
};

} // namespace esnconv
