#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The program's start against a program linked to ncurses alone: --version and the terminal's
# first draw. Usage: bench/start.sh [PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/start.py "${1:-build/release/bin/parvonite}"
