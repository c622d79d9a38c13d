// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// libparvonite-ids through its C interface, as another program calls it: one identifier of each
// kind into a record, and a record into its JSON.
#include "parvonite/ids.h"

#include <benchmark/benchmark.h>
#include <string_view>

namespace {

void convert(benchmark::State& state, std::string_view text) {
    pv_record record;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(pv_convert(text.data(), text.size(), &record));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(convert, esn, "82BC614E");
BENCHMARK_CAPTURE(convert, esn_amps, "130/12345678");
BENCHMARK_CAPTURE(convert, meid, "A10000009296F2");
BENCHMARK_CAPTURE(convert, meid_decimal, "270113177609606898");
BENCHMARK_CAPTURE(convert, imeisv, "4901542032375181");
BENCHMARK_CAPTURE(convert, eid, "89049032123451234512345678901235");
BENCHMARK_CAPTURE(convert, error, "82BC614G");

void record_json(benchmark::State& state, std::string_view text) {
    pv_record record;
    pv_convert(text.data(), text.size(), &record);
    char json[PV_JSON_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(pv_record_json(&record, json, sizeof json));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(record_json, esn, "82BC614E");
BENCHMARK_CAPTURE(record_json, imeisv, "4901542032375181");

} // namespace
