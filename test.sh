#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks licences and formatting, builds the web site, the release and the sanitizer builds and
# runs every test of them (the Debian packages with lintian, the metainfo, the man pages and the
# completions among them); installs what a fresh Debian machine lacks first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}" "${PARVONITE_TEST_PACKAGES[@]}" \
    "${PARVONITE_WEB_PACKAGES[@]}"
ensure_commands "${PARVONITE_WEB_COMMANDS[@]}"

jobs=$(nproc)
# Every file says under which terms it may be used.
echo "=== licences"
reuse lint --quiet || { reuse lint | tail -n 20; exit 1; }
# Every C and C++ file as clang-format writes it (.clang-format), files not yet committed too.
echo "=== formatting"
git ls-files -z --cached --others --exclude-standard -- '*.c' '*.h' '*.cpp' '*.hpp' |
    while IFS= read -r -d '' file; do if [ -e "${file}" ]; then printf '%s\0' "${file}"; fi; done |
    xargs -0 --no-run-if-empty clang-format --dry-run -Werror
# The site first: the release build's browser tests run against it.
echo "=== web build"
cmake --preset web
cmake --build --preset web -j "${jobs}"
for preset in release sanitize; do
    echo "=== ${preset} build"
    cmake --preset "${preset}"
    cmake --build --preset "${preset}" -j "${jobs}"
    echo "=== ${preset} tests"
    log="build/${preset}/ctest.log"
    ctest --preset "${preset}" -j "${jobs}" | tee "${log}"
    # Here everything is built and installed: a test skipped for a missing tool or site fails.
    if grep -E '^\s+[0-9]+ - .* \(Skipped\)$' "${log}"; then
        echo "tests skipped in the ${preset} build" >&2
        exit 1
    fi
done
scripts/fuzz.sh
