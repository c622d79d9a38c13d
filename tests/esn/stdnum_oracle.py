# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Answers for MEIDs, or with the argument "imei" for IMEIs, from python-stdnum, one line per
input line.

For an MEID that stdnum accepts: its hex form, hex check digit, decimal form, decimal check
digit and pseudo-ESN, separated by spaces. For an IMEI or IMEISV: its type, the IMEI with its
check digit, the TAC, the serial number, the software version number (or "-") and the pseudo-ESN
of its first 14 digits as an MEID. With the argument "eid", for 32 digits (spaces and hyphens
between them dropped) whose ISO 7064 MOD 97-10 check stdnum accepts: the digits and the check
digits that stdnum computes for the first 30. For one it rejects: "error" and the exception's
name. Exits with 3 when stdnum is not installed.
"""

import sys

try:
    from stdnum import imei, meid
    from stdnum.exceptions import InvalidFormat, InvalidLength, ValidationError
    from stdnum.iso7064 import mod_97_10
except ImportError:
    sys.exit(3)

out = []
if sys.argv[1:] == ["eid"]:
    for line in sys.stdin.read().splitlines():
        number = line.replace(" ", "").replace("-", "")
        try:
            if not number.isdigit() or not number.isascii():
                raise InvalidFormat()
            if len(number) != 32:
                raise InvalidLength()
            mod_97_10.validate(number)
        except ValidationError as error:
            out.append("error " + type(error).__name__)
            continue
        out.append(number + " " + mod_97_10.calc_check_digits(number[:-2]))
    sys.stdout.write("\n".join(out) + "\n")
    sys.exit(0)
if sys.argv[1:] == ["imei"]:
    for line in sys.stdin.read().splitlines():
        try:
            number = imei.validate(line)
        except ValidationError as error:
            out.append("error " + type(error).__name__)
            continue
        tac, serial, _ = imei.split(number)
        full = imei.format(number[:14], separator="", add_check_digit=True)
        version = number[14:] if len(number) == 16 else "-"
        out.append(" ".join((imei.imei_type(number), full, tac, serial, version,
                             meid.to_pseudo_esn(number[:14]))))
    sys.stdout.write("\n".join(out) + "\n")
    sys.exit(0)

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
