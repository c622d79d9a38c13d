#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the web site (the converter and the identifier page) and serves it on this machine only, at
# http://127.0.0.1:PORT/ (8000 unless given); installs what a fresh Debian machine lacks first.
# Any static web server can serve build/web/site as it is; this one (scripts/serve_site.py, over
# Python's) does it as docs/web.md asks hosts to: compressed, with the types and the
# Content-Security-Policy header given there. Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")"
port=${1:-8000}
if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "usage: $0 [PORT]" >&2
    exit 2
fi
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}" "${PARVONITE_WEB_PACKAGES[@]}"
ensure_commands "${PARVONITE_WEB_COMMANDS[@]}"

cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" >/dev/null
echo "The converter is served at http://127.0.0.1:${port}/ (Ctrl+C stops)"
# Debian's python3: the one on the PATH may be another.
exec /usr/bin/python3 scripts/serve_site.py build/web/site docs/web.md --port "$port"
