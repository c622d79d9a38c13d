#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the web site and scores both pages with Lighthouse (pinned by
# bench/lighthouse/package-lock.json, installed with npm ci into build/lighthouse/) in Debian's
# headless Chromium, on its desktop and mobile presets, against a server on this machine.
# Prints the four category scores of each page as a Markdown table (the median of the runs);
# asserts nothing.
#
# Usage: bench/lighthouse.sh [-r RUNS] [--json DIR]   (DIR: every run's report)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}" "${PARVONITE_WEB_PACKAGES[@]}"
ensure_commands "${PARVONITE_WEB_COMMANDS[@]}"
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" >/dev/null

tools=build/lighthouse
mkdir -p "$tools"
if ! cmp -s bench/lighthouse/package-lock.json "$tools/package-lock.json" ||
        [ ! -f "$tools/node_modules/lighthouse/cli/index.js" ]; then
    cp bench/lighthouse/package.json bench/lighthouse/package-lock.json "$tools/"
    (cd "$tools" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
# Debian's python3: the browser tests' helpers serve the site and find Chromium.
exec /usr/bin/python3 bench/lighthouse/scores.py build/web/site "$tools/node_modules/lighthouse/cli/index.js" \
    docs/web.md "$@"
