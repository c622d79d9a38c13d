#!/usr/bin/env bash
# Builds the release and the sanitizer builds and runs every test of both; installs what a fresh
# Debian machine lacks first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}" "${PARVONITE_TEST_PACKAGES[@]}"

jobs=$(nproc)
for preset in release sanitize; do
    echo "=== ${preset} build"
    cmake --preset "${preset}"
    cmake --build --preset "${preset}" -j "${jobs}"
    echo "=== ${preset} tests"
    ctest --preset "${preset}" -j "${jobs}"
done
scripts/fuzz.sh
