#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Times esnconv on generated lines beside the same work done by other tools, and prints lines per
# second and the ratios:
#   MEID work: hex MEIDs to pseudo-ESNs; esnconv against python3-stdnum (meid.to_pseudo_esn).
#   ESN work:  hex ESNs to the decimal form; esnconv against a plain awk conversion, and cat.
# esnconv writes its full CSV record for every line, more than the others write. Before timing,
# the first lines of each output are compared, so that a wrong result cannot pass for a fast one.
#
# Usage: bench/esnconv.sh [-n LINES] [-f text|csv|json] [-j JOBS] [ESNCONV]
#   LINES defaults to 1000000; JOBS to esnconv's own default (the cores, up to 16); ESNCONV to
#   build/release/bin/esnconv of this checkout.
# Exit status: 0 after printing the ratios, 1 when the results disagree, 2 for a usage error or a
# missing esnconv, 3 when python3-stdnum is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
lines=1000000
format=csv
jobs=()
while getopts "n:f:j:" option; do
    case "$option" in
    n) lines=$OPTARG ;;
    f) format=$OPTARG ;;
    j) jobs=(--jobs "$OPTARG") ;;
    *) echo "usage: $0 [-n LINES] [-f text|csv|json] [-j JOBS] [ESNCONV]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
esnconv=${1:-$here/build/release/bin/esnconv}
# Debian's interpreter, which has python3-stdnum.
python=${PYTHON3:-/usr/bin/python3}

if [ ! -x "$esnconv" ]; then
    echo "$0: no esnconv at $esnconv (build first, or name it)" >&2
    exit 2
fi
if ! "$python" -c 'import stdnum.meid' 2>/dev/null; then
    echo "$0: $python has no python3-stdnum" >&2
    exit 3
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" - "$lines" "$work" <<'EOF'
import random, sys
lines, work = int(sys.argv[1]), sys.argv[2]
random.seed(20261222)
with open(work + "/meids", "w") as f:
    f.write("".join("%014X\n" % random.getrandbits(56) for _ in range(lines)))
with open(work + "/esns", "w") as f:
    f.write("".join("%08X\n" % random.getrandbits(32) for _ in range(lines)))
EOF

cat > "$work/to_pseudo_esn.py" <<'EOF'
import sys
from stdnum import meid
write = sys.stdout.write
for line in sys.stdin:
    write(meid.to_pseudo_esn(line.strip()) + "\n")
EOF

cat > "$work/hex_to_decimal.awk" <<'EOF'
BEGIN { for (i = 0; i < 16; i++) value[substr("0123456789ABCDEF", i + 1, 1)] = i }
{
    m = value[substr($0, 1, 1)] * 16 + value[substr($0, 2, 1)]
    s = 0
    for (i = 3; i <= 8; i++) s = s * 16 + value[substr($0, i, 1)]
    printf "%03d%08d\n", m, s
}
EOF

# Seconds taken by a command reading $1 and writing $2.
seconds() {
    local input=$1 output=$2
    shift 2
    local start end
    start=$(date +%s%N)
    "$@" <"$input" >"$output"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

# Same results first, on a sample.
head -n 2000 "$work/meids" >"$work/meids.sample"
head -n 2000 "$work/esns" >"$work/esns.sample"
"$esnconv" --format csv <"$work/meids.sample" | awk -F'"' 'NR > 1 { print $6 }' >"$work/ours.pesn"
"$python" "$work/to_pseudo_esn.py" <"$work/meids.sample" >"$work/theirs.pesn"
"$esnconv" --format csv <"$work/esns.sample" | awk -F'"' 'NR > 1 { print $8 }' >"$work/ours.dec"
awk -f "$work/hex_to_decimal.awk" <"$work/esns.sample" >"$work/theirs.dec"
if ! cmp -s "$work/ours.pesn" "$work/theirs.pesn" || ! cmp -s "$work/ours.dec" "$work/theirs.dec"; then
    echo "$0: esnconv and the reference tools disagree" >&2
    exit 1
fi

echo "Lines: $lines; esnconv --format $format${jobs[*]:+ ${jobs[*]}}; outputs to /dev/null; $(nproc) cores"
meid_ours=$(seconds "$work/meids" /dev/null "$esnconv" --format "$format" "${jobs[@]}")
meid_python=$(seconds "$work/meids" /dev/null "$python" "$work/to_pseudo_esn.py")
esn_ours=$(seconds "$work/esns" /dev/null "$esnconv" --format "$format" "${jobs[@]}")
esn_awk=$(seconds "$work/esns" /dev/null awk -f "$work/hex_to_decimal.awk")
# cat into /dev/null may not copy at all; through a pipe it has to.
esn_cat=$(seconds "$work/esns" /dev/null sh -c 'cat | cat')

awk -v n="$lines" -v mo="$meid_ours" -v mp="$meid_python" -v eo="$esn_ours" -v ea="$esn_awk" \
    -v ec="$esn_cat" '
function rate(s) { return s > 0 ? n / s : 0 }
function row(what, s) { printf "  %-34s %8.3f s %14.0f lines/s\n", what, s, rate(s) }
BEGIN {
    print "MEID to pseudo-ESN"
    row("esnconv", mo)
    row("python3-stdnum", mp)
    printf "  ratio esnconv / python3-stdnum:  %.1f times the lines per second\n", mp / mo
    print "ESN hex to decimal"
    row("esnconv", eo)
    row("awk", ea)
    row("cat | cat", ec)
    printf "  ratio esnconv / awk:             %.1f times the lines per second\n", ea / eo
    printf "  ratio esnconv / cat:             %.1f times the time of cat\n", eo / (ec > 0 ? ec : 0.001)
}'
