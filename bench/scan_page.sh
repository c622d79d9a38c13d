#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Times the identifier page reading labels (build/web/site/convert.html) in headless Chromium, in
# the page's own clock: a phone's photo of a label (JPEG of 1 to 12 megapixels) from the file
# input's change to the page's message about it, the first photo (which starts the decoder) apart
# from the rest; and the camera (Chromium's fake camera showing the label still), from its first
# frame playing to each identifier of the label in the list. Prints the medians, and the
# decoder's compressed size; with --phone-screenshot FILE, also writes a picture of the page
# scanning on a 360 x 740 phone.
#
# Usage: bench/scan_page.sh [-r RUNS] [--phone-screenshot FILE] [SITE_DIR]
# Needs what the browser tests need (scripts/deps.sh: chromium, chromium-driver, python3-selenium,
# zint, zbar-tools, dmtx-utils, imagemagick, ffmpeg) and the site built by the web preset.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$here/bench/scan_page/measure.py" "$@"
