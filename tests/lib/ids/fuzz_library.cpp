// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the C interface: any bytes through pv_convert and pv_record_json. Beyond not
// crashing, the return code must agree with the record, a conversion must be the same twice, and
// the JSON must keep snprintf's contract at every size, fit PV_JSON_SIZE and be one object of
// UTF-8 text without a raw control byte, whatever the input held.
#include "esn/text.hpp"
#include "parvonite/ids.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_library: %s\n", what);
        std::abort();
    }
}

void check_json(std::string_view json) {
    require(json.starts_with("{\"kind\":\"") && json.ends_with('}'), "not one JSON object");
    while (!json.empty()) {
        const esn::Utf8Char ch = esn::decode_utf8(json);
        require(ch.length > 0, "JSON that is not UTF-8");
        require(ch.code >= 0x20 && ch.code != 0x7F && !esn::is_hidden_control(ch.code),
                "a control character left raw in the JSON");
        json.remove_prefix(ch.length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    pv_record record;
    const int code = pv_convert(text, size, &record);
    require(code <= 0 && code >= PV_ERROR_NOT_TEXT, "an unknown return code");
    require((code == PV_OK) == (record.kind != PV_KIND_ERROR), "the code and the kind disagree");
    require((code == PV_OK) == (record.error[0] == '\0'), "an error without a reason");
    require(code == PV_ERROR_TOO_LONG ||
                (record.input_length == size && std::memcmp(record.input, text, size) == 0),
            "the input not kept as given");

    pv_record again;
    std::memset(&again, 0xA5, sizeof again);
    require(pv_convert(text, size, &again) == code &&
                std::memcmp(&record, &again, sizeof record) == 0,
            "two conversions of the same input differ");

    char whole[PV_JSON_SIZE + 1];
    const std::size_t length = pv_record_json(&record, whole, sizeof whole);
    require(length < PV_JSON_SIZE, "JSON longer than PV_JSON_SIZE");
    require(whole[length] == '\0' && std::strlen(whole) == length, "JSON not terminated");
    check_json(std::string_view(whole, length));

    // A buffer of each size from the input's bytes: what fits, terminated, the whole length.
    char part[PV_JSON_SIZE + 1];
    const std::size_t cut = size == 0 ? 0 : data[0] % (length + 2);
    std::memset(part, '#', sizeof part);
    require(pv_record_json(&record, part, cut) == length, "a cut JSON's length is not the whole");
    if (cut > 0) {
        const std::size_t kept = cut - 1 < length ? cut - 1 : length;
        require(std::memcmp(part, whole, kept) == 0 && part[kept] == '\0',
                "a cut JSON is not the whole's beginning");
    }
    require(part[cut] == '#', "a cut JSON wrote past its buffer");
    return 0;
}
