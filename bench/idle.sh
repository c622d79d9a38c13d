#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures the desktop program in both backends: how soon the form shows after exec, its CPU
# share (all threads) and the entry loop thread's wake-ups per second while idle after a key's
# tone, and the time of 2000 keyboard polls (one step of the message line) on an idle machine and
# with every core busy. The window runs on a private Xvfb.
#
# Usage: bench/idle.sh [PARVONITE] [SOUND], PARVONITE by default build/release/bin/parvonite; SOUND is
#   server       (default) a private PulseAudio with a sink that plays nowhere: the program's own
#                stream, as on a desktop with PulseAudio or PipeWire
#   alsa         no sound server, but ALSA's default PCM routed through ALSA's pulse plugin to a
#                private PulseAudio with a pipe sink read to nowhere: the program's own PCM, as on a
#                machine with bare ALSA (the plugin brings a libpulse thread of its own)
#   sdl:DRIVER   no sound server and no ALSA PCM, SDL's audio driver DRIVER (sdl:dummy is an
#                open device that plays nowhere); sdl:pulseaudio gives SDL the private server
#                instead, for builds that played through SDL even with a server
#   none         no sound device at all
#   default      whatever this machine has, as a user's program finds it
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/release/bin/parvonite}")
# Debian's Python, with its standard library only; it runs Xvfb, xdotool and pulseaudio.
exec /usr/bin/python3 bench/idle.py "$program" "${2:-server}"
