// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv's line splitting and record writing, for index.js's convertLines(): a text converted
// whole into the CSV, TSV and JSON Lines that `esnconv --format csv|tsv|json` write for the same
// lines. index.js owns one Conversion through the small C API below.

#include "esnconv/converter.hpp"
#include "esnconv/output.hpp"
#include "esnconv/records.hpp"

#include <cstddef>
#include <emscripten/emscripten.h>
#include <memory>
#include <string_view>

namespace {

constexpr std::size_t output_block = std::size_t{1} << 20;
constexpr std::size_t error_block = std::size_t{1} << 12;

struct Conversion {
    std::unique_ptr<char[]> input;
    std::size_t input_room = 0;
    std::size_t input_size = 0;
    esnconv::OutputBuffer csv{output_block};
    esnconv::OutputBuffer json{output_block};
    esnconv::OutputBuffer tsv{output_block};
    // The messages a person reads on standard error; the page shows the error records instead.
    esnconv::OutputBuffer errors{error_block};
    std::size_t converted = 0;
    std::size_t failed = 0;
};

void convert(Conversion& conversion, esnconv::Format format, esnconv::OutputBuffer& out) {
    out.clear();
    conversion.errors.clear();
    esnconv::Converter converter(format, out, conversion.errors);
    converter.begin();
    converter.convert_lines(std::string_view(conversion.input.get(), conversion.input_size), 1,
                            esnconv::line_capacity);
    conversion.converted = converter.converted();
    conversion.failed = converter.failures();
    conversion.errors.clear();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE Conversion* esnconv_web_create() {
    return new Conversion;
}

EMSCRIPTEN_KEEPALIVE void esnconv_web_destroy(Conversion* conversion) {
    delete conversion;
}

// Room for an input of at most size bytes (UTF-8), which the caller writes and then hands over
// with esnconv_web_set_input.
EMSCRIPTEN_KEEPALIVE char* esnconv_web_input(Conversion* conversion, std::size_t size) {
    if (size > conversion->input_room) {
        conversion->input = esnconv::uninitialised_chars(size);
        conversion->input_room = size;
    }
    conversion->input_size = 0;
    return conversion->input.get();
}

EMSCRIPTEN_KEEPALIVE void esnconv_web_set_input(Conversion* conversion, std::size_t size) {
    conversion->input_size = size < conversion->input_room ? size : conversion->input_room;
}

// JSON Lines first, for the counts and the table; CSV after.
EMSCRIPTEN_KEEPALIVE void esnconv_web_convert_json(Conversion* conversion) {
    convert(*conversion, esnconv::Format::json, conversion->json);
}

EMSCRIPTEN_KEEPALIVE void esnconv_web_convert_csv(Conversion* conversion) {
    convert(*conversion, esnconv::Format::csv, conversion->csv);
}

EMSCRIPTEN_KEEPALIVE void esnconv_web_convert_tsv(Conversion* conversion) {
    convert(*conversion, esnconv::Format::tsv, conversion->tsv);
}

EMSCRIPTEN_KEEPALIVE std::size_t esnconv_web_converted(const Conversion* conversion) {
    return conversion->converted;
}

EMSCRIPTEN_KEEPALIVE std::size_t esnconv_web_failed(const Conversion* conversion) {
    return conversion->failed;
}

EMSCRIPTEN_KEEPALIVE const char* esnconv_web_json(const Conversion* conversion) {
    return conversion->json.contents().data();
}

EMSCRIPTEN_KEEPALIVE std::size_t esnconv_web_json_size(const Conversion* conversion) {
    return conversion->json.contents().size();
}

// The bytes of the first `records` JSON records: the rows that the page's table shows.
EMSCRIPTEN_KEEPALIVE std::size_t esnconv_web_json_prefix(const Conversion* conversion,
                                                         std::size_t records) {
    const std::string_view json = conversion->json.contents();
    std::size_t end = 0;
    for (; records > 0 && end < json.size(); --records) {
        const std::size_t newline = json.find('\n', end);
        end = newline == std::string_view::npos ? json.size() : newline + 1;
    }
    return end;
}

EMSCRIPTEN_KEEPALIVE const char* esnconv_web_csv(const Conversion* conversion) {
    return conversion->csv.contents().data();
}

EMSCRIPTEN_KEEPALIVE std::size_t esnconv_web_csv_size(const Conversion* conversion) {
    return conversion->csv.contents().size();
}

EMSCRIPTEN_KEEPALIVE const char* esnconv_web_tsv(const Conversion* conversion) {
    return conversion->tsv.contents().data();
}

EMSCRIPTEN_KEEPALIVE std::size_t esnconv_web_tsv_size(const Conversion* conversion) {
    return conversion->tsv.contents().size();
}

} // extern "C"
