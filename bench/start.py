# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The program's start against a program linked to ncurses alone, built here: `--version`, and
the terminal's first draw (from the start to the form's HEX row on a pseudo-terminal, against the
ncurses program's text). Medians of many runs; the ratios are what to read."""
import os
import pty
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idle  # noqa: E402  (its way of ending the program on a pseudo-terminal)

RUNS = 60

NCURSES_PROGRAM = r"""
#include <curses.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        puts("ncurses-only 1.0");
        return 0;
    }
    initscr();
    mvaddstr(12, 28, "HEX ESN:0");
    refresh();
    getch();
    endwin();
    return 0;
}
"""


def version_once(argv):
    t0 = time.monotonic()
    subprocess.run(argv + ["--version"], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - t0


def first_draw_once(argv, env):
    t0 = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    data = b""
    while b"HEX ESN:0" not in data:
        if not select.select([fd], [], [], 10.0)[0]:
            raise RuntimeError(f"{argv[0]} drew nothing")
        data += os.read(fd, 65536)
    elapsed = time.monotonic() - t0
    idle.end_terminal(pid, fd)
    return elapsed


def paired(name, ours, theirs):
    """Runs the two in turn, so that a machine whose speed drifts moves both alike; the ratio is
    the median of the pairs' ratios."""
    a, b = [], []
    for _ in range(RUNS):
        a.append(ours())
        b.append(theirs())
    ratio = statistics.median(x / y for x, y in zip(a, b))
    print(f"{name:14} {1000 * statistics.median(a):6.2f} ms  ncurses alone "
          f"{1000 * statistics.median(b):6.2f} ms  {ratio:5.2f}x")


def main():
    program = os.path.realpath(sys.argv[1])
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "ncurses_only.c")
        with open(source, "w", encoding="utf-8") as f:
            f.write(NCURSES_PROGRAM)
        baseline = os.path.join(folder, "ncurses_only")
        subprocess.run(["cc", "-O2", source, "-o", baseline, "-lncursesw"], check=True)
        print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}; medians of {RUNS}")
        paired("--version", lambda: version_once([program]), lambda: version_once([baseline]))
        paired("terminal form", lambda: first_draw_once([program, "--terminal"], env),
               lambda: first_draw_once([baseline], env))

if __name__ == "__main__":
    main()
