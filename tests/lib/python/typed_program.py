# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""A program that mypy --strict checks against the module's stubs."""

import parvonite


def pseudo_esns(lines: list[str]) -> dict[str, str]:
    found: dict[str, str] = {}
    for result in parvonite.convert_all(lines):
        if isinstance(result, parvonite.IdentifierError):
            continue
        if result.pseudo_esn is not None:
            found[result.pseudo_esn.hex] = result.kind
    return found


record = parvonite.convert("82BC614E")
code: int = record.esn.manufacturer_code if record.esn is not None else -1
note: str | None = record.esn.note if record.esn is not None else None
print(pseudo_esns(["A10000009296F2"]), code, note, record.to_dict()["kind"], parvonite.library_version)
