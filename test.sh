#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks licences, formatting and the JavaScript, builds the web site, the release and the
# sanitizer builds and runs every test of them (the Debian packages with lintian, the metainfo,
# the man pages and the completions among them), then the source release by its own ./test.sh;
# installs what a fresh Debian machine lacks first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}" "${PARVONITE_TEST_PACKAGES[@]}" \
    "${PARVONITE_WEB_PACKAGES[@]}"
ensure_commands "${PARVONITE_WEB_COMMANDS[@]}"

jobs=$(nproc)
# The project's files: git's list in a checkout (with files not yet committed), the release's own
# list in an unpacked source release, never what builds leave beside them.
project_files() {
    if [ -e .git ]; then
        git ls-files -z --cached --others --exclude-standard
    else
        tr '\n' '\0' <MANIFEST
    fi | while IFS= read -r -d '' file; do if [ -e "${file}" ]; then printf '%s\0' "${file}"; fi; done
}
# Every file says under which terms it may be used. reuse reads git's list itself; a release's
# files are linted in a copy of their own.
echo "=== licences"
lint_root=.
if [ ! -e .git ]; then
    lint_root=$(mktemp -d)
    trap 'rm -rf "${lint_root}"' EXIT
    project_files | tar --null -T - -cf - | tar -xf - -C "${lint_root}"
fi
reuse --root "${lint_root}" lint --quiet || { reuse --root "${lint_root}" lint | tail -n 20; exit 1; }
# Every C and C++ file as clang-format writes it (.clang-format).
echo "=== formatting"
project_files | grep -zE '\.(c|h|cpp|hpp)$' | xargs -0 --no-run-if-empty clang-format --dry-run -Werror
# Every JavaScript file under ESLint's recommended rules (eslint.config.mjs), with the ESLint that
# package-lock.json pins, installed here and never by the build.
echo "=== JavaScript lint"
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
project_files | grep -zE '\.(js|mjs|cjs)$' | xargs -0 --no-run-if-empty node_modules/.bin/eslint --
# The site first: the release build's browser tests run against it.
echo "=== web build"
cmake --preset web
cmake --build --preset web -j "${jobs}"
for preset in release sanitize; do
    echo "=== ${preset} build"
    cmake --preset "${preset}"
    cmake --build --preset "${preset}" -j "${jobs}"
    # The browser tests' own dependencies, from the npm registry: never part of the default build.
    if [ "${preset}" = release ]; then
        cmake --build --preset release --target browser_test_axe
    fi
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
# The source release as whoever unpacks it sees it, without a network: written from this
# checkout's files, unpacked outside it and tested by its own ./test.sh, with npm taking the
# pinned packages from the cache that the run above filled. An unpacked release has no .git, so
# its own run does not test a release of itself.
if [ -e .git ]; then
    echo "=== source release, offline"
    npm_config_offline=true scripts/release_check.sh
fi
