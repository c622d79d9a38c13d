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
run --version
check "--version" 0 $? '[ "$(cat "$tmp/out")" = "parvonite $version" ]'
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

[ "$failures" -eq 0 ] && echo "command line test passed"
exit "$failures"
