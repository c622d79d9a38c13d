// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Time of one conversion of each kind, for the three rows of the form.

#include "esn/notations.hpp"

#include <benchmark/benchmark.h>
#include <string_view>

namespace {

void decode_hex(benchmark::State& state) {
    for (auto _ : state) {
        std::string_view hex = "82BC614E";
        benchmark::DoNotOptimize(hex);
        benchmark::DoNotOptimize(esn::decode_hex_entry(hex));
    }
}
BENCHMARK(decode_hex);

void encode_amps(benchmark::State& state) {
    for (auto _ : state) {
        std::string_view buffer = "13012345678";
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(esn::encode_amps_entry(buffer));
    }
}
BENCHMARK(encode_amps);

void encode_tacs(benchmark::State& state) {
    for (auto _ : state) {
        std::string_view buffer = "14050633468";
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(esn::encode_tacs_entry(buffer));
    }
}
BENCHMARK(encode_tacs);

// A typed AMPS row as the entry loop converts it: encoded, then decoded for display.
void amps_entry_to_display(benchmark::State& state) {
    for (auto _ : state) {
        std::string_view buffer = "13012345678";
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(esn::decode_hex_entry(esn::encode_amps_entry(buffer)));
    }
}
BENCHMARK(amps_entry_to_display);

} // namespace
