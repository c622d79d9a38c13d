#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints esnconv's peak resident memory (from /usr/bin/time -v) on inputs that once made it grow
# without bound on several threads:
#   long lines:   40 lines of 2 MiB, then 20 million short lines (MEIDs)
#   short lines:  1 GiB of short lines (ESNs)
#   stalled:      the short lines again, with a reader that takes nothing for the first seconds
# The inputs are files in a temporary folder (TMPDIR), about 1.4 GB: a file given as `< file` is
# read in large pieces, which a pipe would cut to its own size.
#
# Usage: bench/esnconv_memory.sh [-j JOBS] [-f FORMAT] [-s SCALE] [ESNCONV]
#   JOBS defaults to 16, FORMAT to json; SCALE divides the sizes (for a quick run); ESNCONV to
#   build/release/bin/esnconv of this checkout.
# Exit status: 0 after printing the figures, 2 for a usage error or a missing esnconv or time.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
jobs=16
format=json
scale=1
while getopts "j:f:s:" option; do
    case "$option" in
    j) jobs=$OPTARG ;;
    f) format=$OPTARG ;;
    s) scale=$OPTARG ;;
    *) echo "usage: $0 [-j JOBS] [-f FORMAT] [-s SCALE] [ESNCONV]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
esnconv=${1:-$here/build/release/bin/esnconv}
if [ ! -x "$esnconv" ]; then
    echo "$0: no esnconv at $esnconv (build first, or name it)" >&2
    exit 2
fi
if [ ! -x /usr/bin/time ]; then
    echo "$0: /usr/bin/time is missing (Debian package time)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long_lines() {
    local line
    line=$(head -c $((2 * 1024 * 1024 / scale)) /dev/zero | tr '\0' 'x' || true)
    for _ in $(seq 40); do
        printf '%s\n' "$line"
    done
    yes A10000009296F2 | head -n $((20000000 / scale)) || true # yes ends on SIGPIPE
}
short_lines() {
    yes 82BC614E | head -c $((1024 * 1024 * 1024 / scale)) || true
}

long_lines >"$work/long"
short_lines >"$work/short"

# Peak resident memory in MiB of esnconv reading the file $1 and writing to the command $2.
peak() {
    local input=$1 reader=$2
    /usr/bin/time -v -o "$work/time" "$esnconv" -j "$jobs" --format "$format" <"$input" \
        2>/dev/null | sh -c "$reader" || true
    awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time"
}

echo "esnconv -j $jobs --format $format; sizes divided by $scale; $(nproc) cores"
printf '  %-46s %8s MiB\n' "40 lines of 2 MiB, then 20 million short lines" \
    "$(peak "$work/long" 'cat >/dev/null')"
printf '  %-46s %8s MiB\n' "1 GiB of short lines" "$(peak "$work/short" 'cat >/dev/null')"
printf '  %-46s %8s MiB\n' "1 GiB of short lines, reader stalled for 3 s" \
    "$(peak "$work/short" 'sleep 3; cat >/dev/null')"
