#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The source release builds its default target offline, as a packager builds it: unpacked with
# no git, npm pointed at a registry that does not answer, an empty npm cache, and an npm first
# on PATH that records any call of it and fails.
# Usage: offline_build_test.sh SOURCE_DIR WORK_DIR NAME JOBS
set -euo pipefail
source_dir=$1
work=$2
name=$3
jobs=$4
rm -rf "${work}"
mkdir -p "${work}/bin" "${work}/npm-cache"
cmake -DSOURCE_DIR="${source_dir}" -DOUTPUT_DIR="${work}" -DNAME="${name}" \
    -P "${source_dir}/cmake/make_dist.cmake" >/dev/null
tar -xzf "${work}/${name}.tar.gz" -C "${work}"
cat >"${work}/bin/npm" <<SHIM
#!/bin/sh
echo "npm \$*" >>"${work}/npm-calls"
exit 1
SHIM
chmod +x "${work}/bin/npm"
cd "${work}/${name}"
export PATH="${work}/bin:${PATH}" npm_config_registry=http://127.0.0.1:9/ \
    npm_config_cache="${work}/npm-cache"
if ! cmake --preset release >"${work}/build.log" 2>&1 ||
    ! cmake --build --preset release -j "${jobs}" >>"${work}/build.log" 2>&1; then
    tail -n 40 "${work}/build.log"
    echo "FAIL: the source release does not build offline"
    exit 1
fi
if [ -e "${work}/npm-calls" ]; then
    echo "FAIL: the default build ran npm:"
    cat "${work}/npm-calls"
    exit 1
fi
for program in parvonite esnconv; do
    if [ ! -x "build/release/bin/${program}" ]; then
        echo "FAIL: the offline build made no ${program}"
        exit 1
    fi
done
rm -rf "${work}"
echo "the source release builds offline"
