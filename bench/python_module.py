#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Time per identifier of the Python module parvonite against python-stdnum's
meid.to_pseudo_esn, over the same generated MEIDs: convert() one at a time and convert_all() over
the list, each also reading the pseudo-ESN off the record, as a program that wants it does.
Run with PYTHONPATH=build/release/python; reports and asserts nothing."""

import random
import time

import parvonite
from stdnum import meid

COUNT = 200_000
ROUNDS = 5


def best(function, items):
    """The fastest of ROUNDS runs over all items, in nanoseconds per item."""
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter_ns()
        function(items)
        times.append(time.perf_counter_ns() - start)
    return min(times) / len(items)


def main():
    rng = random.Random(26)
    meids = [f"{rng.getrandbits(56):014X}" for _ in range(COUNT)]
    convert = parvonite.convert
    cases = [
        ("stdnum meid.to_pseudo_esn", lambda ids: [meid.to_pseudo_esn(i) for i in ids]),
        ("parvonite.convert", lambda ids: [convert(i) for i in ids]),
        ("parvonite.convert(...).pseudo_esn.hex", lambda ids: [convert(i).pseudo_esn.hex for i in ids]),
        ("parvonite.convert_all", lambda ids: list(parvonite.convert_all(ids))),
        ("parvonite.convert_all, .pseudo_esn.hex",
         lambda ids: [r.pseudo_esn.hex for r in parvonite.convert_all(ids)]),
    ]
    baseline = None
    for name, function in cases:
        per_item = best(function, meids)
        baseline = baseline or per_item
        print(f"{name:42} {per_item:8.0f} ns  {baseline / per_item:5.1f}x")


if __name__ == "__main__":
    main()
