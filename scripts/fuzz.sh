#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a short while from its
# seed corpus: the message file reader, the strict ESN and MEID parsers, esnconv's lines and
# records, and the terminal's key decoder. Fails on a crash, a broken invariant, a leak, a slow
# input or memory over the limit; the input that did it is left in build/fuzz/artifacts/.
#   PARVONITE_FUZZ_SECONDS  how long to run each target (default 20)
#   PARVONITE_FUZZ_TARGETS  which targets to run (default all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${PARVONITE_FUZZ_SECONDS:-20}
# target, seed corpus, longest input
all_targets=(
    "fuzz_reader tests/ticker/corpus 4096"
    "fuzz_ids tests/esn/ids_corpus 64"
    "fuzz_library tests/esn/ids_corpus 300"
    "fuzz_records tests/esnconv/records_corpus 4096"
    "fuzz_keys tests/console/terminal/key_corpus 256"
)
wanted=${PARVONITE_FUZZ_TARGETS:-}

names=()
for spec in "${all_targets[@]}"; do
    names+=("${spec%% *}")
done
cmake --preset fuzz
cmake --build --preset fuzz --target "${names[@]}" -j "$(nproc)"

artifacts=build/fuzz/artifacts
mkdir -p "${artifacts}"
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

for spec in "${all_targets[@]}"; do
    read -r target corpus max_len <<<"${spec}"
    if [ -n "${wanted}" ] && [[ " ${wanted} " != *" ${target} "* ]]; then
        continue
    fi
    # The fuzzer writes what it finds into its first corpus folder: a scratch one, so that the
    # committed seeds stay as they are.
    mkdir -p "${work}/${target}"
    cp "${corpus}"/* "${work}/${target}/"
    echo "=== fuzzing ${target} for ${seconds} s"
    # ASan's quarantine of freed memory counts towards the RSS limit: kept small, so that the
    # limit measures the code under test.
    ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=10 \
        "build/fuzz/bin/${target}" \
        -max_total_time="${seconds}" \
        -rss_limit_mb=1024 \
        -malloc_limit_mb=256 \
        -max_len="${max_len}" \
        -timeout=10 \
        -detect_leaks=1 \
        -print_final_stats=1 \
        -artifact_prefix="${artifacts}/${target}-" \
        "${work}/${target}"
done
