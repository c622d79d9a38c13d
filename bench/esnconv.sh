#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Times esnconv's CSV records of generated lines beside other tools that write the very same
# records, byte for byte, and beside cat passing esnconv's own output:
#   MEID work: hex MEIDs, each record with its check digits, decimal form and pseudo-ESN;
#              the peer is Debian's python3-stdnum (meid.to_pseudo_esn, calc_check_digit, format).
#   ESN work:  hex ESNs, each record with the decimal, AMPS and TACS forms; the peer is awk.
# Every command writes to /dev/null, into a file and through a pipe into cat, and esnconv runs at
# each -j asked for (all from 1 to the number of cores unless told). Before timing, the peers'
# whole output on a sample is compared with esnconv's, so that a wrong or a smaller result cannot
# pass for a fast one. Each figure is the median of RUNS runs, the commands taking turns (A B A B),
# so that a change in the machine's load falls on all of them; the load is printed before and
# after.
#
# Then, at esnconv's default -j, the ESN work in every format (text, CSV, TSV, JSON) into a file
# and through a pipe beside cat passing that format's output; and the ESN work of SCALE lines in
# CSV to /dev/null at each -j, with the speed-up over -j 1, where the start of the threads and
# of the process no longer hide how the conversion scales; and FILES files of two ESNs each,
# given with -i to one run, in CSV into a file at -j 1 and at the default -j (ten times RUNS
# runs, as each takes a tenth of a second).
#
# Usage: bench/esnconv.sh [-n LINES] [-r RUNS] [-j "N N ..."] [-s SCALE] [-f FILES] [-e] [ESNCONV]
#   LINES defaults to 1000000, RUNS to 3, the -j list to 1 .. the number of cores, SCALE to ten
#   times LINES, FILES to 30000; -e times esnconv's own sections only (the formats, the scaling and
#   the files), not the peers (the records are still compared); ESNCONV defaults to
#   build/release/bin/esnconv of this
#   checkout. The file written is in TMPDIR (or /tmp).
# Exit status: 0 after printing the figures, 1 when the results disagree, 2 for a usage error or
# a missing esnconv, 3 when python3-stdnum is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
lines=1000000
runs=3
jobs_list=$(seq -s ' ' 1 "$(nproc)")
scale=
files=30000
peers=1
while getopts "n:r:j:s:f:e" option; do
    case "$option" in
    n) lines=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) jobs_list=$OPTARG ;;
    s) scale=$OPTARG ;;
    f) files=$OPTARG ;;
    e) peers= ;;
    *) echo "usage: $0 [-n LINES] [-r RUNS] [-j \"N N ...\"] [-s SCALE] [-f FILES] [-e] [ESNCONV]" >&2
       exit 2 ;;
    esac
done
scale=${scale:-$((10 * lines))}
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

# MEIDs from A0 up, as issued (so none is all decimal digits, which would make it an IMEI too).
"$python" - "$lines" "$scale" "$files" "$work" <<'EOF'
import os, random, sys
lines, scale, files, work = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
random.seed(20261222)
os.mkdir(work + "/files")
for i in range(files):
    with open("%s/files/%d" % (work, i), "w") as f:
        f.write("%08X\n%08X\n" % (random.getrandbits(32), random.getrandbits(32)))
with open(work + "/meids", "w") as f:
    f.write("".join("%X%013X\n" % (random.randrange(10, 16), random.getrandbits(52))
                    for _ in range(lines)))
with open(work + "/esns", "w") as f:
    f.write("".join("%08X\n" % random.getrandbits(32) for _ in range(lines)))
with open(work + "/esns_scale", "w") as f:
    for start in range(0, scale, 1000000):
        f.write("".join("%08X\n" % random.getrandbits(32)
                        for _ in range(min(1000000, scale - start))))
EOF

header='line,kind,input,esn_hex,esn_decimal,esn_amps,esn_tacs,manufacturer_code,meid_hex,meid_hex_check_digit,meid_decimal,meid_decimal_check_digit,note,error,imei,tac,imei_serial,software_version,source,eid'

cat >"$work/meid_records.py" <<EOF
import sys
from stdnum import meid
write = sys.stdout.write
write("$header\n")
for number, line in enumerate(sys.stdin, 1):
    hex_ = line.strip()
    pseudo = meid.to_pseudo_esn(hex_)
    value = int(pseudo, 16)
    code, serial = value >> 24, value & 0xFFFFFF
    decimal = meid.format(hex_, separator="", format="dec")
    write(f'{number},"MEID","{hex_}","{pseudo}","{code:03d}{serial:08d}",'
          f'"{code:03d}/{serial:08d}","{value & 63:02d}/{value >> 6 & 63:02d}/'
          f'{value >> 12 & 15:02d}/{value >> 16:05d}",{code},"{hex_}",'
          f'"{meid.calc_check_digit(hex_)}","{decimal}","{meid.calc_check_digit(decimal)}",'
          '"pseudo-ESN, not unique",,,,,,,\n')
EOF

cat >"$work/esn_records.awk" <<EOF
BEGIN {
    for (i = 0; i < 16; i++) value[substr("0123456789ABCDEF", i + 1, 1)] = i
    print "$header"
}
{
    v = 0
    for (i = 1; i <= 8; i++) v = v * 16 + value[substr(\$0, i, 1)]
    m = int(v / 16777216)
    s = v % 16777216
    note = m == 128 ? "\"pseudo-ESN, not unique\"" : ""
    printf "%d,\"ESN\",\"%s\",\"%s\",\"%03d%08d\",\"%03d/%08d\",\"%02d/%02d/%02d/%05d\",%d,,,,,%s,,,,,,,\n",
        NR, \$0, \$0, m, s, m, s, v % 64, int(v / 64) % 64, int(v / 4096) % 16, int(v / 65536), m, note
}
EOF

# The same records first, whole, on a sample.
for work_name in meids esns; do
    head -n 2000 "$work/$work_name" >"$work/$work_name.sample"
    "$esnconv" --format csv <"$work/$work_name.sample" >"$work/$work_name.ours"
done
"$python" "$work/meid_records.py" <"$work/meids.sample" >"$work/meids.theirs"
awk -f "$work/esn_records.awk" <"$work/esns.sample" >"$work/esns.theirs"
for work_name in meids esns; do
    if ! cmp -s "$work/$work_name.ours" "$work/$work_name.theirs"; then
        echo "$0: esnconv and the other tools' records of $work_name disagree:" >&2
        diff "$work/$work_name.ours" "$work/$work_name.theirs" | head -n 6 >&2
        exit 1
    fi
done
# What cat passes: esnconv's whole output of each input.
"$esnconv" --format csv <"$work/meids" >"$work/meids.csv"
"$esnconv" --format csv <"$work/esns" >"$work/esns.csv"

# Seconds taken by a command line (its output sent where it says).
seconds() {
    local start end
    start=$(date +%s%N)
    eval "$1"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# The sinks, each a suffix for a command line that writes to standard output.
sinks=(devnull file pipe)
declare -A to=(
    [devnull]='>/dev/null'
    [file]=">'$work/out'"
    [pipe]='| cat >/dev/null'
)
declare -A sink_name=(
    [devnull]='/dev/null'
    [file]='a file'
    [pipe]='a pipe into cat'
)

# Commands of one work, by name: the peer, cat, and esnconv at each -j.
declare -A command
names=()
add() {
    names+=("$1")
    command[$1]=$2
}
declare -A times
measure() { # WORK INPUT PEER_COMMAND
    local work_name=$1 input=$2 peer=$3 run name sink
    names=()
    add peer "$peer <'$input'"
    add cat "cat '$work/$work_name.csv'"
    for j in $jobs_list; do
        add "j$j" "'$esnconv' --format csv --jobs $j <'$input'"
    done
    for ((run = 0; run < runs; ++run)); do
        for sink in "${sinks[@]}"; do
            for name in "${names[@]}"; do
                times[$work_name.$sink.$name]+="$(seconds "${command[$name]} ${to[$sink]}") "
                rm -f "$work/out"
            done
        done
    done
}
median() {
    tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.4f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

load() {
    cut -d' ' -f1-3 /proc/loadavg
}
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Lines: $lines; CSV; median of $runs runs; $(nproc) cores ($cpu); file in" \
    "$(df --output=fstype "$work" | tail -n 1 | tr -d ' ') ($work)"
report() { # WORK TITLE PEER
    local work_name=$1 title=$2 peer=$3 sink j peer_s cat_s ours
    echo
    echo "$title: $(stat -c %s "$work/$work_name.csv") bytes of records"
    for sink in "${sinks[@]}"; do
        peer_s=$(median "${times[$work_name.$sink.peer]}")
        cat_s=$(median "${times[$work_name.$sink.cat]}")
        echo "  to ${sink_name[$sink]}: $peer $peer_s s, cat of esnconv's output $cat_s s"
        for j in $jobs_list; do
            ours=$(median "${times[$work_name.$sink.j$j]}")
            awk -v j="$j" -v o="$ours" -v p="$peer_s" -v c="$cat_s" -v n="$lines" -v who="$peer" '
                BEGIN { printf "    -j %-3d %8.4f s %12.0f lines/s   ratio esnconv / %s: %6.1f   " \
                        "× the time of cat: %5.2f\n", j, o, n / o, who, p / o, o / c }'
        done
    done
}
if [ -n "$peers" ]; then
    echo "Load average before: $(load)"
    measure meids "$work/meids" "'$python' '$work/meid_records.py'"
    measure esns "$work/esns" "awk -f '$work/esn_records.awk'"
    echo "Load average after:  $(load)"

    report meids "MEID records" python3-stdnum
    report esns "ESN records" awk
fi

# Every format at the default -j, into a file and through a pipe, beside cat of that format.
formats=(text csv tsv json)
for format in "${formats[@]}"; do
    "$esnconv" --format "$format" <"$work/esns" >"$work/esns.$format"
done
default_jobs=$(( $(nproc) < 16 ? $(nproc) : 16 ))
echo
echo "Load average before: $(load)"
for ((run = 0; run < runs; ++run)); do
    for sink in file pipe; do
        for format in "${formats[@]}"; do
            times[formats.$sink.$format.ours]+="$(seconds \
                "'$esnconv' --format $format <'$work/esns' ${to[$sink]}") "
            rm -f "$work/out"
            times[formats.$sink.$format.cat]+="$(seconds "cat '$work/esns.$format' ${to[$sink]}") "
            rm -f "$work/out"
        done
    done
done
echo "Load average after:  $(load)"
echo "ESN records in every format at the default -j ($default_jobs threads):"
for format in "${formats[@]}"; do
    line=$(printf '  %-4s %11d bytes:' "$format" "$(stat -c %s "$work/esns.$format")")
    for sink in file pipe; do
        ours=$(median "${times[formats.$sink.$format.ours]}")
        cat_s=$(median "${times[formats.$sink.$format.cat]}")
        line+=$(awk -v o="$ours" -v c="$cat_s" -v s="${sink_name[$sink]}" 'BEGIN {
            printf "   to %s %.4f s, cat %.4f s, × the time of cat: %.2f", s, o, c, o / c }')
    done
    echo "$line"
done

# How the conversion scales with the threads, on an input large enough that the start does not
# hide it.
echo
echo "Load average before: $(load)"
for ((run = 0; run < runs; ++run)); do
    for j in $jobs_list; do
        times[scale.j$j]+="$(seconds "'$esnconv' --format csv --jobs $j <'$work/esns_scale' >/dev/null") "
    done
done
echo "Load average after:  $(load)"
echo "ESN records of $scale lines ($(stat -c %s "$work/esns_scale") bytes), CSV, to /dev/null:"
one=
for j in $jobs_list; do
    ours=$(median "${times[scale.j$j]}")
    one=${one:-$ours}
    awk -v j="$j" -v o="$ours" -v one="$one" -v n="$scale" 'BEGIN {
        printf "    -j %-3d %8.4f s %12.0f lines/s   × the speed of the first -j: %5.2f\n", j, o, n / o, one / o }'
done

# Many small files in one run: one set of threads serves them all, and a file read whole by its
# first read is converted without them.
file_items=$(seq -f '-i %g' 0 $((files - 1)) | tr '\n' ' ')
echo
echo "Load average before: $(load)"
for ((run = 0; run < 10 * runs; ++run)); do
    for j in 1 "$default_jobs"; do
        times[files.j$j]+="$(seconds "(cd '$work/files' && '$esnconv' --format csv --jobs $j \
            $file_items >'$work/out')") "
        rm -f "$work/out"
    done
done
echo "Load average after:  $(load)"
echo "$files files of two ESN lines each, CSV, into a file:"
one=$(median "${times[files.j1]}")
for j in 1 "$default_jobs"; do
    awk -v j="$j" -v o="$(median "${times[files.j$j]}")" -v one="$one" 'BEGIN {
        printf "    -j %-3d %8.4f s   × the time of -j 1: %5.2f\n", j, o, o / one }'
done
