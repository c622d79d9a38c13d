// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// One identifier's whole record as esnconv makes it: the text read, the identifier parsed, and its
// record written in each format, into a buffer that is emptied as esnconv's blocks are.
#include "esn/ids.hpp"
#include "esnconv/output.hpp"
#include "esnconv/records.hpp"

#include <benchmark/benchmark.h>
#include <string_view>

namespace {

void record(benchmark::State& state, esnconv::Format format, std::string_view text) {
    esnconv::OutputBuffer out(std::size_t{1} << 16);
    esnconv::RecordWriter writer(format, out);
    writer.begin();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        const auto reading = esn::read_identifier(text);
        writer.write(1, text, reading.value());
        if (out.contents().size() > (std::size_t{1} << 15)) {
            out.clear();
        }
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

} // namespace
