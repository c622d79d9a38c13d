#!/usr/bin/env bash
# Builds the message file reader's libFuzzer target (preset "fuzz", clang) and runs it for a short
# while from the seed corpus in tests/ticker/corpus. Fails on a crash, a leak, a slow input or
# memory over the limit; the input that did it is left in build/fuzz/artifacts/.
#   PARVONITE_FUZZ_SECONDS  how long to run (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${PARVONITE_FUZZ_SECONDS:-20}
cmake --preset fuzz
cmake --build --preset fuzz --target fuzz_reader -j "$(nproc)"

# The fuzzer writes what it finds into its first corpus folder: a scratch one, so that the
# committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
cp tests/ticker/corpus/* "${work}/"
artifacts=build/fuzz/artifacts
mkdir -p "${artifacts}"

echo "=== fuzzing the message file reader for ${seconds} s"
build/fuzz/bin/fuzz_reader \
    -max_total_time="${seconds}" \
    -rss_limit_mb=512 \
    -max_len=4096 \
    -timeout=10 \
    -detect_leaks=1 \
    -print_final_stats=1 \
    -artifact_prefix="${artifacts}/" \
    "${work}"
