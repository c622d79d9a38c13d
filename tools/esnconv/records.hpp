#pragma once
// The three output formats of esnconv: text for a person, CSV for spreadsheets and JSON Lines for
// scripts. Each input line gives one record; in CSV and JSON a line that does not convert gives an
// error record in its place, so that results join back to the input by line number.

#include "esn/ids.hpp"
#include "output.hpp"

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
    void text_label(std::string_view prefix, std::string_view label);
    void text_esn(std::string_view prefix, esn::Esn esn, bool show_manufacturer);
    void csv_esn(esn::Esn esn);
    void json_esn(esn::Esn esn, bool with_manufacturer);

    Format format_;
    OutputBuffer& out_;
    bool first_ = true;
};

} // namespace esnconv
