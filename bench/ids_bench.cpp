// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Time of each step of the typed layer that esnconv runs for every line.
#include "bare_sha1.hpp"
#include "esn/ids.hpp"

#include <benchmark/benchmark.h>
#include <string_view>

namespace {

// The parser comes in as a callable, so parsers with different result types share one loop.
// Passing text through DoNotOptimize makes the compiler assume it changed, so the parse of a
// constant cannot be folded or moved out of the loop.
template <class Parse>
void parse(benchmark::State& state, Parse parse_text, std::string_view text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(parse_text(text));
    }
}
// The hex, decimal and AMPS rows spell one number: 0x82 is 130 and 0xBC614E is 12345678.
BENCHMARK_CAPTURE(parse, esn_hex, esn::parse_esn_hex, "82BC614E");
BENCHMARK_CAPTURE(parse, esn_decimal, esn::parse_esn_decimal, "13012345678");
BENCHMARK_CAPTURE(parse, esn_amps, esn::parse_esn_amps, "130/12345678");
BENCHMARK_CAPTURE(parse, esn_tacs, esn::parse_esn_tacs, "14/05/06/33468");
BENCHMARK_CAPTURE(parse, meid_hex_with_check, esn::parse_meid, "A10000009296F2F");
// The same MEID as the hex row: 0xA1000000 is 2701131776 and 0x9296F2 is 9606898, padded to 8
// digits, then the check digit 4.
BENCHMARK_CAPTURE(parse, meid_decimal_grouped, esn::parse_meid, "27011 31776 0960 6898 4");
BENCHMARK_CAPTURE(parse, identifier_esn, esn::parse_identifier, "82BC614E");
BENCHMARK_CAPTURE(parse, identifier_meid, esn::parse_identifier, "A10000009296F2");
// G is no hex digit, so this row times the failing path.
BENCHMARK_CAPTURE(parse, identifier_error, esn::parse_identifier, "12G45678");

void esn_all_notations(benchmark::State& state) {
    esn::Esn id(0x82BC614E);
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(id.hex());
        benchmark::DoNotOptimize(id.decimal());
        benchmark::DoNotOptimize(id.amps());
        benchmark::DoNotOptimize(id.tacs());
    }
}
BENCHMARK(esn_all_notations);

void meid_check_digits(benchmark::State& state) {
    esn::Meid id(0xA10000009296F2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(id.hex_check_digit());
        benchmark::DoNotOptimize(id.decimal_check_digit());
    }
}
BENCHMARK(meid_check_digits);

// Hashes the same 7 bytes as bare_sha1_of_7_bytes, so the gap between the two times is the cost
// beyond SHA-1.
void meid_pseudo_esn(benchmark::State& state) {
    esn::Meid id(0xA10000009296F2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(id.pseudo_esn());
    }
}
BENCHMARK(meid_pseudo_esn);

BENCHMARK(bare_sha1_of_7_bytes);

// The parse runs once, outside the timed loop. Its text must stay invalid, because error() is
// taken without checking for success.
void describe_error(benchmark::State& state) {
    const esn::ParseError error = esn::parse_identifier("12G45678").error();
    for (auto _ : state) {
        benchmark::DoNotOptimize(esn::describe(error));
    }
}
BENCHMARK(describe_error);

} // namespace
