#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Times a paste of 100,000 lines into the identifier page (build/web/site/convert.html) against the
# same paste into a bare page with nothing but a text area, in headless Chromium, each in the
# page's own clock: from the paste event to the frame after the counts show (the identifier
# page) or after the text is in (the bare page). The two pages take turns (A B, B A, ...) in one
# browser, each run in a new tab (--one-tab: all in one), after a few runs of each that only warm
# it up; prints each page's median, quartiles and runs, the ratio of the medians and that of the
# runs side by side. With --screenshot FILE, also writes a picture of the page with a few lines
# converted.
#
# Usage: bench/convert_page.sh [-n LINES] [-r RUNS] [-w WARM_UP_RUNS] [--window WIDTHxHEIGHT]
#                              [--one-tab] [--screenshot FILE] [--phone-screenshot FILE] [SITE_DIR]
# Needs Debian's python3-selenium, chromium and chromium-driver (scripts/deps.sh) and the site
# built by the web preset.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$here/bench/convert_page/measure.py" "$@"
