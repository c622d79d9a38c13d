// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Converts the page's text off its main thread, with esnconv's own line splitting and record
// writing from the package parvonite-ids: first the JSON Lines (for the counts and the table's
// rows), then the CSV and the TSV, as files for the downloads and the clipboard.
//
// Messages in: { id, text, tableRows } converts the page's text; { kind: 'identify', id, lines }
// asks what each of a few texts (barcodes read off a label) is. Out: { id, kind: 'counts',
// converted, failed, table }, then { id, kind: 'files', csv, json, tsv }; { id, kind:
// 'identified', records } with each text's JSON record (kind 'error' for one that does not
// convert); { id, kind: 'too-long', lines, limit } for a text of more lines than it converts at
// once; { id, kind: 'failure' or 'identify-failure', message }.

// Imported when the worker starts but awaited in the handler: the package awaits its WebAssembly
// at its top level, and a message that came while a worker's own top level waited would be lost.
const ids = import('./parvonite-ids/index.js');
const decoder = new TextDecoder();

// The most lines converted at once: the converter holds the text and its three outputs in its
// memory, which more would overrun. A longer text gets a message that says so.
const MAX_LINES = 1_000_000;

// The text's lines, as the converter counts them: each line end ends one ("\r\n" one end), and
// what follows the last is one more.
function countLines(text) {
  let count = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 10 || (c === 13 && text.charCodeAt(i + 1) !== 10)) {
      count += 1;
    }
  }
  const last = text.charCodeAt(text.length - 1);
  return count + (text.length > 0 && last !== 10 && last !== 13 ? 1 : 0);
}

// The bytes of the first `records` lines of JSON Lines: the rows that the page's table shows.
function firstLines(bytes, records) {
  let end = 0;
  for (; records > 0 && end < bytes.length; --records) {
    const newline = bytes.indexOf(10, end);
    end = newline < 0 ? bytes.length : newline + 1;
  }
  return bytes.subarray(0, end);
}

function identify(convert, lines) {
  return lines.map((line) => {
    try {
      return convert(line);
    } catch (error) {
      return { kind: 'error', error: error.message };
    }
  });
}

self.onmessage = async ({ data }) => {
  const { id, text, tableRows } = data;
  try {
    const { convert, convertLines } = await ids;
    if (data.kind === 'identify') {
      self.postMessage({ id, kind: 'identified', records: identify(convert, data.lines) });
      return;
    }
    const lines = countLines(text);
    if (lines > MAX_LINES) {
      self.postMessage({ id, kind: 'too-long', lines, limit: MAX_LINES });
      return;
    }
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
    const tsvFile = new Blob([convertLines(text, 'tsv').output],
      { type: 'text/tab-separated-values' });
    self.postMessage({ id, kind: 'files', csv: csvFile, json: jsonFile, tsv: tsvFile });
  } catch (error) {
    const kind = data.kind === 'identify' ? 'identify-failure' : 'failure';
    let message = String(error && error.message || error);
    // The toolchain's own words for a converter that ran out of memory, which then stays
    // stopped, mean nothing to a reader of the page.
    if (message.startsWith('Aborted(')) {
      message = 'the text was too large for the page\'s memory. Reload the page, then convert ' +
        'the text in parts, or with esnconv';
    }
    self.postMessage({ id, kind, message });
  }
};
