#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the converter and starts it from the repository root, where the shipped message file
# 'kesmit' is; installs what a fresh Debian machine lacks first. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${PARVONITE_BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release --target parvonite -j "$(nproc)" >/dev/null
exec build/release/bin/parvonite "$@"
