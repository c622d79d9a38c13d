#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The source release as whoever unpacks it sees it: writes the release from this checkout's
# tracked files, unpacks it into a fresh folder, outside any git checkout, and runs its own
# ./test.sh there, which builds and tests everything as it does here.
# Usage: scripts/release_check.sh [FOLDER]   (a temporary folder, removed after, by default)
set -euo pipefail
cd "$(dirname "$0")/.."
name=parvonite-$(sed -n '1s/^parvonite (\([^)]*\)).*/\1/p' packaging/changelog)
work=${1:-}
if [ -z "${work}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "${work}"' EXIT
fi
mkdir -p "${work}"
cmake -DSOURCE_DIR="${PWD}" -DOUTPUT_DIR="${work}" -DNAME="${name}" -P cmake/make_dist.cmake
tar -xzf "${work}/${name}.tar.gz" -C "${work}"
cd "${work}/${name}"
# git would find an enclosing checkout; the release must stand without one.
export GIT_CEILING_DIRECTORIES="${work}"
./test.sh
echo "the source release ${name} passes its own ./test.sh"
