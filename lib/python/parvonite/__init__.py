# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The identifiers of cellular handsets (ESN, MEID, IMEI, IMEISV, EID) converted into all their
notations, with the records esnconv writes.

>>> record = parvonite.convert("A10000009296F2")
>>> record.pseudo_esn.hex
'8075B7ED'
"""

from parvonite._ids import (Eid, Esn, IdentifierError, Imei, Meid, PseudoEsn, Record, convert,
                            convert_all, library_version)

__all__ = ["convert", "convert_all", "IdentifierError", "Record", "Esn", "PseudoEsn", "Meid",
           "Imei", "Eid", "library_version"]
