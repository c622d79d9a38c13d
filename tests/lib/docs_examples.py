# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The examples of docs/library.md, which the tests build and run: each example's code by its
language, and the output the page shows for it (the text block after it)."""

import re
from pathlib import Path

DOCS = Path(__file__).resolve().parents[2] / "docs" / "library.md"
RUNNABLE = ("c", "python", "js")


def read(path=DOCS):
    """{language: code} for every block, and {language: output} for the runnable ones."""
    code, output = {}, {}
    last = None
    for language, block in re.findall(r"^```(\w+)\n(.*?)^```$", path.read_text(), re.M | re.S):
        if language == "text":
            if last is None or last in output:
                raise ValueError(f"{path}: an output block after no example")
            output[last] = block
            continue
        if language in code:
            raise ValueError(f"{path}: two {language} blocks")
        code[language] = block
        if language in RUNNABLE:
            last = language
    missing = [language for language in RUNNABLE + ("sh", "cmake") if language not in code]
    missing += [f"{language} output" for language in RUNNABLE if language not in output]
    if missing:
        raise ValueError(f"{path} lacks {', '.join(missing)}")
    return code, output
