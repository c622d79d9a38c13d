// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// A program that tsc --strict checks against the package's declarations.
import { convert, convertLines, type IdentifierRecord } from 'parvonite-ids';

const record: IdentifierRecord = convert('A10000009296F2');
const pseudo: string | undefined = record.pseudo_esn?.hex;
const code: number | undefined = record.esn?.manufacturer_code;
const kind: 'ESN' | 'MEID' | 'IMEI' | 'IMEISV' | 'EID' = record.kind;
const { output, converted, failed } = convertLines('82BC614E\n', 'csv');
const size: number = output.length + converted + failed;
export { code, kind, pseudo, size };
