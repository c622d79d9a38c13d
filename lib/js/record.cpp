// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// One identifier into its record's JSON, for index.js's convert().
#include "parvonite/ids.h"

#include <cstddef>
#include <emscripten/emscripten.h>

extern "C" {

// The room that parvonite_convert_json's output needs at most.
EMSCRIPTEN_KEEPALIVE std::size_t parvonite_json_size() {
    return PV_JSON_SIZE;
}

// Converts the length bytes at text and writes the record's JSON at out (size bytes, terminated);
// returns the JSON's length. A text that does not convert gives an error record.
EMSCRIPTEN_KEEPALIVE std::size_t parvonite_convert_json(const char* text, std::size_t length,
                                                        char* out, std::size_t size) {
    pv_record record;
    pv_convert(text, length, &record);
    return pv_record_json(&record, out, size);
}

} // extern "C"
