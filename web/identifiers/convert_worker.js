// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Converts the page's text off its main thread, with esnconv's own line splitting and record
// writing from the package parvonite-ids: first the JSON Lines (for the counts and the table's
// rows), then the CSV, both as files for the downloads.

// Imported when the worker starts but awaited in the handler: the package awaits its WebAssembly
// at its top level, and a message that came while a worker's own top level waited would be lost.
const ids = import('./parvonite-ids/index.js');
const decoder = new TextDecoder();

// The bytes of the first `records` lines of JSON Lines: the rows that the page's table shows.
function firstLines(bytes, records) {
  let end = 0;
  for (; records > 0 && end < bytes.length; --records) {
    const newline = bytes.indexOf(10, end);
    end = newline < 0 ? bytes.length : newline + 1;
  }
  return bytes.subarray(0, end);
}

self.onmessage = async ({ data }) => {
  const { id, text, tableRows } = data;
  try {
    const { convertLines } = await ids;
    const json = convertLines(text, 'json');
    self.postMessage({
      id,
      kind: 'counts',
      converted: json.converted,
      failed: json.failed,
      table: decoder.decode(firstLines(json.output, tableRows)),
    });
    // A Blob copies the bytes: the next conversion may reuse the memory.
    const jsonFile = new Blob([json.output], { type: 'application/x-ndjson' });
    const csvFile = new Blob([convertLines(text, 'csv').output], { type: 'text/csv' });
    self.postMessage({ id, kind: 'files', csv: csvFile, json: jsonFile });
  } catch (error) {
    self.postMessage({ id, kind: 'failure', message: String(error && error.message || error) });
  }
};
