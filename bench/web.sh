#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the web site and measures its page in headless Chromium: the size of all its files
# gzipped, the time from navigation to the form on the canvas, and when a key's result is drawn.
# Prints the figures; asserts nothing.
#
# Usage: bench/web.sh [--picture PNG] [--phone-picture PNG] [--loads N] [--keys N]
# (PNG: a picture of the page, in a desktop window or on an emulated phone)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}" "${PARVONITE_WEB_PACKAGES[@]}"
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" >/dev/null
# Debian's python3, which has Selenium.
# The times and pictures come from the test site, whose program tells when it drew; the sizes are
# the published site's.
exec /usr/bin/python3 bench/web_bench.py build/web/test-site --sizes-of build/web/site "$@"
