#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The real program in a real terminal under tmux: the form, an ESN typed on each row, "BAD ESN!"
# in red, Esc, the farewell and the terminal given back.
set -euo pipefail
program=$1
tmp=$(mktemp -d)
socket="parvonite-program-$$"
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$tmp" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tmux_ capture-pane -p -t test 2>/dev/null || true
    exit 1
}

screen() { tmux_ capture-pane -p -t test; }
# Line n (from 1) of the screen.
line() { screen | sed -n "${1}p"; }

# Waits up to 10 s for a fixed text to appear on the screen.
wait_for() {
    for _ in $(seq 100); do
        if screen | grep -qF -- "$1"; then
            return 0
        fi
        sleep 0.1
    done
    fail "timed out waiting for '$1'"
}

expect_line() {
    local n=$1 want=$2 got
    for _ in $(seq 50); do
        got=$(line "$n" | sed 's/[[:space:]]*$//')
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "line $n is '$got', expected '$want'"
}

# In a terminal of 80 x 30 the form stands where the 80 x 30 grid has it, without an offset.
tmux_ -f /dev/null new-session -d -s test -x 80 -y 30 \
    "env -i HOME=$tmp HISTFILE=/dev/null TERM=xterm-256color LANG=C.UTF-8 PATH=/usr/bin:/bin bash --norc --noprofile"
tmux_ set-option -t test -g status off
tmux_ send-keys -t test "cd $tmp && PS1='prompt> ' && clear" Enter
wait_for "prompt>"
ln -s "$program" "$tmp/parvonite"
tmux_ send-keys -t test "./parvonite --terminal; echo \"exit=\$?\"" Enter

wait_for "HEX ESN:00000000"
expect_line 8 "                             Version $(${program} --version | awk 'NR == 1 {print $NF}')"
expect_line 11 "                                ESN Parvonite"
expect_line 13 "                           TACS ESN:00/00/00/00000"
expect_line 15 "                            HEX ESN:00000000"
expect_line 17 "                           AMPS ESN:000/00000000"

# HEX row.
tmux_ send-keys -t test -l "82BC614E"
expect_line 17 "                           AMPS ESN:130/12345678"
expect_line 15 "                            HEX ESN:82BC614E"
expect_line 13 "                           TACS ESN:14/05/06/33468"

# Enter: the AMPS row, with a manufacturer code too large for its bits.
tmux_ send-keys -t test Enter
tmux_ send-keys -t test -l "25600000000"
expect_line 15 "                            HEX ESN:BAD ESN!"
expect_line 17 "                           AMPS ESN:016/00000000"
expect_line 13 "                           TACS ESN:00/00/00/04096"
# Red (PC colour 4 is the terminal's colour 1) right before the text.
tmux_ capture-pane -p -e -t test | sed -n 15p | grep -qE $'\e\\[([0-9;]*;)?(31|38;5;1)(;[0-9;]*)?mBAD ESN!' ||
    fail "BAD ESN! is not red: $(tmux_ capture-pane -p -e -t test | sed -n 15p | cat -v)"

# Enter again: the TACS row.
tmux_ send-keys -t test Enter
tmux_ send-keys -t test -l "14050633468"
expect_line 15 "                            HEX ESN:82BC614E"
expect_line 13 "                           TACS ESN:14/05/06/33468"
expect_line 17 "                           AMPS ESN:130/12345678"

tmux_ send-keys -t test Escape
wait_for "exit=0"
screen | grep -qF "Chippety do dah!" || fail "no farewell"
tmux_ send-keys -t test "stty -a > stty.txt" Enter
for _ in $(seq 50); do [ -s "$tmp/stty.txt" ] && break; sleep 0.1; done
grep -qE '(^| )icanon( |$)' "$tmp/stty.txt" || fail "terminal left without icanon: $(cat "$tmp/stty.txt")"
grep -qE '(^| )echo( |$)' "$tmp/stty.txt" || fail "terminal left without echo: $(cat "$tmp/stty.txt")"
# The normal screen is back: the farewell sits right after the command line.
screen | grep -A1 -F -- "./parvonite --terminal" | grep -qF "Chippety do dah!" ||
    fail "the farewell is not on the normal screen after the command"
echo "terminal program test passed"
