# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The table of identifiers that the library's tests share (identifiers.txt), and esnconv's
records of it, the reference that every binding is held to."""

import re
import subprocess
from pathlib import Path

TABLE = Path(__file__).resolve().parent / "identifiers.txt"
_ESCAPE = re.compile(rb"\\(t|\\|x[0-9A-Fa-f]{2})")


def _unescape(match):
    code = match.group(1)
    if code == b"t":
        return b"\t"
    if code == b"\\":
        return b"\\"
    return bytes([int(code[1:], 16)])


def read(path=TABLE):
    """The identifiers of the table as bytes, escapes decoded."""
    lines = Path(path).read_bytes().splitlines()
    return [_ESCAPE.sub(_unescape, line) for line in lines if not line.startswith(b"#")]


def esnconv_json(esnconv, identifiers):
    """esnconv's JSON objects for the identifiers, given as its arguments, each as bytes without
    its line member."""
    result = subprocess.run([esnconv, "--format", "json", "--", *identifiers],
                            capture_output=True, check=False)
    if result.returncode not in (0, 1):
        raise RuntimeError(f"esnconv failed ({result.returncode}): {result.stderr!r}")
    return [re.sub(rb'^\{"line":[0-9]+,', b"{", line) for line in result.stdout.splitlines()]
