// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Converts the page's text off its main thread, with esnconv's own line splitting and record
// writing compiled to WebAssembly: first the JSON Lines (for the counts and the table's rows),
// then the CSV, both as files for the downloads.
import { sha1 } from './noble-hashes/legacy.js';
import createEsnconv from './esnconv_web.js';

const ready = createEsnconv({ sha1 });
const encoder = new TextEncoder();
const decoder = new TextDecoder();
let conversion = 0;

function bytes(esnconv, at, size) {
  return esnconv.HEAPU8.subarray(at >>> 0, (at >>> 0) + (size >>> 0));
}

self.onmessage = async ({ data }) => {
  const { id, text, tableRows } = data;
  try {
    const esnconv = await ready;
    if (!conversion) {
      conversion = esnconv._esnconv_web_create();
    }
    const room = 3 * text.length; // the most UTF-8 that a UTF-16 text makes
    const input = esnconv._esnconv_web_input(conversion, room);
    const { written } = encoder.encodeInto(text, bytes(esnconv, input, room));
    esnconv._esnconv_web_set_input(conversion, written);

    esnconv._esnconv_web_convert_json(conversion);
    const json = esnconv._esnconv_web_json(conversion);
    const jsonSize = esnconv._esnconv_web_json_size(conversion);
    const tableSize = esnconv._esnconv_web_json_prefix(conversion, tableRows);
    self.postMessage({
      id,
      kind: 'counts',
      converted: esnconv._esnconv_web_converted(conversion) >>> 0,
      failed: esnconv._esnconv_web_failed(conversion) >>> 0,
      table: decoder.decode(bytes(esnconv, json, tableSize)),
    });
    // A Blob copies the bytes: the next conversion may reuse the memory.
    const jsonFile = new Blob([bytes(esnconv, json, jsonSize)], { type: 'application/x-ndjson' });

    esnconv._esnconv_web_convert_csv(conversion);
    const csv = esnconv._esnconv_web_csv(conversion);
    const csvSize = esnconv._esnconv_web_csv_size(conversion);
    const csvFile = new Blob([bytes(esnconv, csv, csvSize)], { type: 'text/csv' });
    self.postMessage({ id, kind: 'files', csv: csvFile, json: jsonFile });
  } catch (error) {
    self.postMessage({ id, kind: 'failure', message: String(error && error.message || error) });
  }
};
