#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The program's command line and its refusal to start without a backend, with exit codes.
set -uo pipefail
program=$1
version=$2
failures=0
check() { # name, expected exit code, actual exit code, condition on output
    if [ "$2" != "$3" ] || ! eval "$4"; then
        echo "FAIL: $1 (exit $3, expected $2)"
        echo "  stdout: $(cat "$tmp/out")"
        echo "  stderr: $(cat "$tmp/err")"
        failures=$((failures + 1))
    fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" </dev/null >"$tmp/out" 2>"$tmp/err"; }

run --help
check "--help" 0 $? 'grep -q "^Usage: parvonite" "$tmp/out" && grep -q -- "--terminal" "$tmp/out" && [ ! -s "$tmp/err" ]'
# Within 80 columns, and listing every option it takes, the short one too.
check "--help within 80 columns" 0 0 'awk "length > 80 { bad = 1; print } END { exit bad }" "$tmp/out"'
check "--help lists its options" 0 0 'grep -q -- "^  -h, --help " "$tmp/out" && grep -q -- "--window" "$tmp/out" && grep -q -- "--messages FILE" "$tmp/out" && grep -q -- "--version" "$tmp/out"'
cp "$tmp/out" "$tmp/help"
run -h
check "-h" 0 $? 'cmp -s "$tmp/out" "$tmp/help"'
# The GNU form: the program, the package and the version; the copyright; the licence; no warranty.
run --version
check "--version" 0 $? '[ "$(sed -n 1p "$tmp/out")" = "parvonite (ESN Parvonite) $version" ] &&
    sed -n 2p "$tmp/out" | grep -Eq "^Copyright \(C\) [0-9]{4}(-[0-9]{4})? The ESN Parvonite authors$" &&
    sed -n 3p "$tmp/out" | grep -q "^License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>\.$" &&
    grep -q "There is NO WARRANTY, to the extent permitted by law." "$tmp/out" && [ ! -s "$tmp/err" ]'
run --frobnicate
check "unknown option" 2 $? 'grep -q "unknown option .--frobnicate." "$tmp/err" && [ ! -s "$tmp/out" ]'
run kesmit
check "argument" 2 $? 'grep -q "unexpected argument" "$tmp/err"'
run
check "no backend" 1 $? 'grep -q "no display and no terminal" "$tmp/err" && [ ! -s "$tmp/out" ]'
run --terminal
check "--terminal without a terminal" 1 $? 'grep -qi "terminal" "$tmp/err" && [ ! -s "$tmp/out" ]'
run --window
check "--window without a display" 1 $? '[ -s "$tmp/err" ] && [ ! -s "$tmp/out" ]'
# A display that does not open is named, so that a wrong DISPLAY shows.
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987 "$program" --window </dev/null >"$tmp/out" 2>"$tmp/err"
check "--window, a display that does not open" 1 $? 'grep -q "cannot open the display (DISPLAY=:987)" "$tmp/err" && [ ! -s "$tmp/out" ]'

# The window's and the sound devices' libraries are loaded only when they are used: not for the
# answer to --version.
LD_DEBUG=files run --version
check "--version loads no backend's libraries" 0 $? '! grep -E "libSDL2|libX11|libpulse|libasound|libparvonite-" "$tmp/err"'
# A program whose window module is not where it was installed says which file it could not load.
mkdir "$tmp/alone"
cp "$program" "$tmp/alone/parvonite"
env -u WAYLAND_DISPLAY DISPLAY=:987 "$tmp/alone/parvonite" --window </dev/null >"$tmp/out" 2>"$tmp/err"
check "--window without its module" 1 $? 'grep -q "cannot load the window backend: .*libparvonite-window.so" "$tmp/err" && [ ! -s "$tmp/out" ]'

# --help and --version that cannot write their answer say so, rather than answer nothing.
for option in --help --version; do
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" </dev/null >/dev/full 2>"$tmp/err"
    check "$option to a full disk" 1 $? 'grep -q "cannot write the .*: No space left on device" "$tmp/err"'
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" </dev/null >&- 2>"$tmp/err"
    check "$option to a closed output" 1 $? 'grep -q "cannot write the .*: Bad file descriptor" "$tmp/err"'
done

# --messages names a file that must be readable; checked before anything else is tried.
mkdir "$tmp/folder"
mkfifo "$tmp/fifo"
run --messages "$tmp/absent"
check "--messages, no such file" 1 $? 'grep -q "cannot read the message file .*absent.: No such file or directory" "$tmp/err" && [ ! -s "$tmp/out" ]'
run --messages "$tmp/folder"
check "--messages, a folder" 1 $? 'grep -q "message file .*folder.: it is a folder" "$tmp/err"'
run --messages "$tmp/fifo"
check "--messages, a FIFO" 1 $? 'grep -q "message file .*fifo.: it is not a regular file" "$tmp/err"'
run --messages /dev/null
check "--messages, a device" 1 $? 'grep -q "it is not a regular file" "$tmp/err"'
run --messages
check "--messages without a file" 2 $? 'grep -q -- "--messages needs a file" "$tmp/err"'
printf 'a message\r\n' >"$tmp/kesmit"
run --messages "$tmp/kesmit"
check "--messages, a readable file, no backend" 1 $? 'grep -q "no display and no terminal" "$tmp/err"'

# Names from the command line and the environment are shown escaped, as esnconv shows them: a
# control sequence in one would act on the terminal that shows the message.
esc=$(printf '\033')
evil=$(printf 'x\033]0;owned\a')
run --messages "$tmp/$evil"
check "--messages, a name with control characters" 1 $? 'grep -qF "x\x1B]0;owned\x07" "$tmp/err" && ! grep -q "$esc" "$tmp/err"'
run "--$evil"
check "an unknown option with control characters" 2 $? 'grep -qF "unknown option '"'"'--x\x1B]0;owned\x07'"'"'" "$tmp/err" && ! grep -q "$esc" "$tmp/err"'
script -qec "env TERM='$evil' '$program' --terminal" /dev/null </dev/null >"$tmp/out" 2>"$tmp/err"
check "TERM with control characters" 1 $? 'grep -qF "unknown terminal type '"'"'x\x1B]0;owned\x07'"'"'" "$tmp/out" && ! grep -q "$esc" "$tmp/out"'

[ "$failures" -eq 0 ] && echo "command line test passed"
exit "$failures"
