#!/usr/bin/env bash
# Measures the desktop program in both backends: how soon the form shows after exec, its CPU
# share (all threads) and the entry loop thread's wake-ups per second while idle, and the time
# of 2000 keyboard polls (one step of the message line) on an idle machine and with every core
# busy. The window runs on a private Xvfb. Usage: bench/idle.sh [PARVONITE] [SDL_AUDIODRIVER]
# (default build/bin/parvonite and "dummy", an open device that plays nowhere; "default" lets
# SDL probe the machine's sound as a user's program does).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/bin/parvonite}")
# Debian's Python: the script needs only its standard library and Debian's libX11.
exec /usr/bin/python3 bench/idle.py "$program" "${2:-dummy}"
