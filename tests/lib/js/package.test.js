// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The package parvonite-ids as npm installs it from its tarball (package_test.py sets that up):
// records and errors equal to esnconv's for the shared table, and convertLines equal to esnconv
// run on the same lines. ESNCONV names the esnconv, TABLE the table.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { convert, convertLines } from 'parvonite-ids';

const esnconv = process.env.ESNCONV;

// The table's identifiers that are text: a JavaScript string holds no other bytes.
function readTable() {
  const strict = new TextDecoder('utf-8', { fatal: true });
  const entries = [];
  for (const line of readFileSync(process.env.TABLE, 'latin1').split('\n')) {
    if (line === '' || line.startsWith('#')) {
      continue;
    }
    const bytes = Buffer.from(line.replace(/\\(t|\\|x[0-9A-Fa-f]{2})/g, (_, code) => {
      if (code === 't') return '\t';
      if (code === '\\') return '\\';
      return String.fromCharCode(parseInt(code.slice(1), 16));
    }), 'latin1');
    try {
      entries.push(strict.decode(bytes));
    } catch {
      // not UTF-8: left to the C and Python tests
    }
  }
  return entries;
}

const table = readTable();

// esnconv's output, which exits with 1 when some line did not convert.
function runEsnconv(format, args, input) {
  const result = spawnSync(esnconv, ['--format', format, ...args], { input });
  assert.ok(result.status === 0 || result.status === 1, String(result.stderr));
  return result.stdout;
}

function esnconvJson(args, input) {
  return runEsnconv('json', args, input).toString('utf8').split('\n').filter((line) => line !== '');
}

test('convert gives esnconv\'s record or throws its reason', () => {
  const expected = esnconvJson(['--', ...table]).map((line) => {
    const record = JSON.parse(line);
    delete record.line;
    return record;
  });
  assert.equal(expected.length, table.length);
  assert.ok(table.length > 30);
  table.forEach((identifier, i) => {
    if (expected[i].kind === 'error') {
      assert.throws(() => convert(identifier), (error) => {
        assert.ok(error instanceof Error);
        assert.equal(error.message, expected[i].error, JSON.stringify(identifier));
        return true;
      });
    } else {
      assert.deepStrictEqual(convert(identifier), expected[i], JSON.stringify(identifier));
    }
  });
});

test('what is not an identifier', () => {
  for (const wrong of [undefined, null, 82, ['82BC614E']]) {
    assert.throws(() => convert(wrong), TypeError);
  }
  assert.throws(() => convert('8'.repeat(257)), { message: 'input too long' });
  // A lone surrogate has no UTF-8 form: it is converted as U+FFFD, which is no digit.
  assert.throws(() => convert('82BC\uDC80614E'), Error);
  assert.throws(() => convertLines('82BC614E', 'xlsx'), RangeError);
});

test('convertLines writes what esnconv writes for the same lines', () => {
  // Lines of the table that hold no line end of their own, blank lines (passed over) and
  // every kind of line end, as in a file.
  const lines = table.filter((identifier) => !/[\r\n]/.test(identifier));
  const text = `${lines.slice(0, 10).join('\r\n')}\n\n${lines.slice(10).join('\r')}\n`;
  for (const format of ['json', 'csv', 'tsv']) {
    const converted = convertLines(text, format);
    const theirs = runEsnconv(format, [], text);
    assert.equal(Buffer.from(converted.output).toString('latin1'), theirs.toString('latin1'));
    const errors = esnconvJson([], text).filter((line) => JSON.parse(line).kind === 'error');
    assert.equal(converted.failed, errors.length);
    const blank = lines.filter((identifier) => /^[ \t]*$/.test(identifier)).length;
    assert.ok(blank > 0);
    assert.equal(converted.converted + converted.failed, lines.length - blank);
  }
  // A second, smaller conversion is not followed by what was left of the first.
  assert.equal(convertLines('82BC614E', 'json').converted, 1);
  assert.equal(convertLines('', 'csv').converted, 0);
});
