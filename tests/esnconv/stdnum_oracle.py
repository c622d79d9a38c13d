# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Answers for MEIDs from python-stdnum, one line per input line.

For an MEID that stdnum accepts: its hex form, hex check digit, decimal form, decimal check
digit and pseudo-ESN, separated by spaces; for one it rejects: "error" and the exception's
name. Exits with 3 when stdnum is not installed.
"""

import sys

try:
    from stdnum import meid
    from stdnum.exceptions import ValidationError
except ImportError:
    sys.exit(3)

out = []
for line in sys.stdin.read().splitlines():
    try:
        hex_form = meid.validate(line)
    except ValidationError as error:
        out.append("error " + type(error).__name__)
        continue
    decimal = meid.format(hex_form, format="dec", separator="")
    out.append(" ".join((hex_form, meid.calc_check_digit(hex_form), decimal,
                         meid.calc_check_digit(decimal), meid.to_pseudo_esn(hex_form))))
sys.stdout.write("\n".join(out) + "\n")
