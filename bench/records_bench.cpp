// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// One identifier's whole record as esnconv makes it for a line in the middle of a file: the line
// given to the converter that esnconv's threads run, which trims it, parses it and writes its
// record in each format into a buffer that is emptied as esnconv's blocks are. The line numbers
// count up from a million, as they do through a large file. The bare SHA-1 that an MEID's record
// is measured against is timed in the same run.
#include "bare_sha1.hpp"
#include "esnconv/converter.hpp"
#include "esnconv/output.hpp"
#include "esnconv/records.hpp"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <string_view>

namespace {

void record(benchmark::State& state, esnconv::Format format, std::string_view text) {
    esnconv::OutputBuffer out(std::size_t{1} << 16);
    esnconv::OutputBuffer err(std::size_t{1} << 12);
    esnconv::Converter converter(format, out, err);
    converter.begin();
    std::size_t line = 1'000'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        converter.convert(esnconv::Origin::line, line++, text);
        if (out.contents().size() > (std::size_t{1} << 15)) {
            out.clear();
        }
    }
    if (converter.failures() != 0) {
        state.SkipWithError("the identifier did not convert");
    }
    benchmark::DoNotOptimize(out.contents().data());
}

BENCHMARK_CAPTURE(record, meid_hex_text, esnconv::Format::text, "A10000009296F2");
BENCHMARK_CAPTURE(record, meid_hex_csv, esnconv::Format::csv, "A10000009296F2");
BENCHMARK_CAPTURE(record, meid_hex_tsv, esnconv::Format::tsv, "A10000009296F2");
BENCHMARK_CAPTURE(record, meid_hex_json, esnconv::Format::json, "A10000009296F2");
BENCHMARK_CAPTURE(record, meid_decimal_json, esnconv::Format::json, "270113177609606898");
BENCHMARK_CAPTURE(record, imei_json, esnconv::Format::json, "490154203237518");
BENCHMARK_CAPTURE(record, esn_hex_json, esnconv::Format::json, "82BC614E");
BENCHMARK_CAPTURE(record, esn_decimal_json, esnconv::Format::json, "13012345678");

BENCHMARK(bare_sha1_of_7_bytes);

} // namespace
