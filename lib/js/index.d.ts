// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later

/** An ESN in its four notations. */
export interface EsnNotations {
  /** 8 upper-case hex digits, "82BC614E". */
  hex: string;
  /** 11 decimal digits, "13012345678". */
  decimal: string;
  /** MMM/SSSSSSSS, "130/12345678". */
  amps: string;
  /** XX/WW/UU/TTTTT, "14/05/06/33468". */
  tacs: string;
}

/** An ESN given as one. */
export interface Esn extends EsnNotations {
  /** 0 to 255. */
  manufacturer_code: number;
  /** "pseudo-ESN, not unique" for manufacturer code 128. */
  note?: string;
}

/** An MEID (of an MEID, IMEI or IMEISV given) in hex and decimal with their check digits. */
export interface Meid {
  hex: string;
  hex_check_digit: string;
  decimal: string;
  decimal_check_digit: string;
}

/** The IMEI of an MEID whose digits are all decimal. */
export interface Imei {
  /** 15 digits, the check digit last. */
  number: string;
  check_digit: string;
  /** The type allocation code, 8 digits. */
  tac: string;
  /** 6 digits. */
  serial_number: string;
  /** An IMEISV's 2 digits. */
  software_version?: string;
}

/** An eUICC identifier. */
export interface Eid {
  /** 32 digits. */
  number: string;
  /** The last 2 digits. */
  check_digits: string;
}

/** What convert() returns: esnconv's JSON object for the identifier, without its line member. */
export interface IdentifierRecord {
  kind: 'ESN' | 'MEID' | 'IMEI' | 'IMEISV' | 'EID';
  /** The identifier as given, blanks included. */
  input: string;
  esn?: Esn;
  meid?: Meid;
  pseudo_esn?: EsnNotations;
  imei?: Imei;
  eid?: Eid;
}

/**
 * Converts one identifier; throws an Error whose message is esnconv's reason when it does not
 * convert, and a TypeError when it is not a string.
 */
export function convert(identifier: string): IdentifierRecord;

export interface ConvertedLines {
  /** esnconv's JSON Lines, CSV or TSV; a view of the module's memory, good until the next call. */
  output: Uint8Array;
  /** Lines converted. */
  converted: number;
  /** Lines that did not convert, each with an error record in output. */
  failed: number;
}

/** Converts every line as esnconv does a file, into its JSON Lines, its CSV or its TSV. */
export function convertLines(lines: string, format?: 'json' | 'csv' | 'tsv'): ConvertedLines;
