// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// parvonite-ids: the identifiers of cellular handsets (ESN, MEID, IMEI, IMEISV, EID) converted
// into all their notations, with the records esnconv writes, by the identifier layer compiled to
// WebAssembly. The module is ready once imported (it awaits the WebAssembly at its top level).
import { sha1 } from './noble-hashes/legacy.js';
import createModule from './parvonite_ids.js';

const options = { sha1 };
if (globalThis.process?.versions?.node) {
  // Node.js fetches no file: URL, so the WebAssembly beside this file is read here.
  const { readFile } = await import('node:fs/promises');
  options.wasmBinary = await readFile(new URL('./parvonite_ids.wasm', import.meta.url));
}
const wasm = await createModule(options);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// This module's buffers in the WebAssembly's memory, made once and grown as texts need: the
// input, and the room for one record's JSON.
const jsonSize = wasm._parvonite_json_size() >>> 0;
const json = wasm._malloc(jsonSize) >>> 0;
let input = 0;
let inputRoom = 0;
let conversion = 0;

function heap(at, size) {
  // Read anew each time: memory growth replaces the buffer.
  return wasm.HEAPU8.subarray(at, at + size);
}

function text(value) {
  if (typeof value !== 'string') {
    throw new TypeError(`an identifier is a string, not ${typeof value}`);
  }
  return value;
}

// Writes the UTF-8 of value into the input buffer; returns its length.
function writeInput(value) {
  const room = 3 * value.length + 1; // the most UTF-8 that a UTF-16 text makes
  if (room > inputRoom) {
    wasm._free(input);
    input = wasm._malloc(room) >>> 0;
    inputRoom = room;
  }
  return encoder.encodeInto(value, heap(input, room)).written;
}

/**
 * Converts one identifier in any notation esnconv takes; blanks around it are passed over.
 * Returns the JSON object esnconv --format json writes for it, without its line member; throws an
 * Error whose message is esnconv's reason when it does not convert.
 */
export function convert(identifier) {
  const length = writeInput(text(identifier));
  const size = wasm._parvonite_convert_json(input, length, json, jsonSize) >>> 0;
  const record = JSON.parse(decoder.decode(heap(json, Math.min(size, jsonSize - 1))));
  if (record.kind === 'error') {
    throw new Error(record.error);
  }
  return record;
}

/**
 * Converts every line of lines as esnconv does a file: the JSON Lines ('json'), the CSV ('csv')
 * or the TSV ('tsv') that esnconv --format json|csv|tsv writes for them, with a record for each
 * line that does not convert. output is a view of the module's memory, good until the next call.
 */
export function convertLines(lines, format = 'json') {
  if (format !== 'json' && format !== 'csv' && format !== 'tsv') {
    throw new RangeError(`format is 'json', 'csv' or 'tsv', not ${String(format)}`);
  }
  if (!conversion) {
    conversion = wasm._esnconv_web_create();
  }
  const value = text(lines);
  const room = 3 * value.length;
  const at = wasm._esnconv_web_input(conversion, room) >>> 0;
  const { written } = encoder.encodeInto(value, heap(at, room));
  wasm._esnconv_web_set_input(conversion, written);
  let output;
  if (format === 'json') {
    wasm._esnconv_web_convert_json(conversion);
    output = heap(wasm._esnconv_web_json(conversion) >>> 0,
      wasm._esnconv_web_json_size(conversion) >>> 0);
  } else if (format === 'csv') {
    wasm._esnconv_web_convert_csv(conversion);
    output = heap(wasm._esnconv_web_csv(conversion) >>> 0,
      wasm._esnconv_web_csv_size(conversion) >>> 0);
  } else {
    wasm._esnconv_web_convert_tsv(conversion);
    output = heap(wasm._esnconv_web_tsv(conversion) >>> 0,
      wasm._esnconv_web_tsv_size(conversion) >>> 0);
  }
  return {
    output,
    converted: wasm._esnconv_web_converted(conversion) >>> 0,
    failed: wasm._esnconv_web_failed(conversion) >>> 0,
  };
}
