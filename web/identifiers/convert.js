// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The identifier page: sends the text to the worker whenever it changes (one conversion at a
// time, the newest text next), shows the counts and the first rows, and offers the files; the
// camera, photos and files add their identifiers to the text (reading.js).
import { startReaders } from './reading.js';

const TABLE_ROWS = 1000;
// More than the table's scrolling box or a phone's screen shows at once.
const FIRST_ROWS = 100;

const input = document.getElementById('identifiers');
const counts = document.getElementById('counts');
const tableNote = document.getElementById('table-note');
const results = document.getElementById('results');
const rows = results.tBodies[0];
const links = {
  csv: document.getElementById('download-csv'),
  json: document.getElementById('download-json'),
};
const copy = document.getElementById('copy');
const scanStatus = document.getElementById('scan-status');
const number = new Intl.NumberFormat('en');
const labels = columnLabels(results);
const worker = new Worker('convert_worker.js', { type: 'module' });

let sent = 0;          // the id of the text last sent
let busy = false;      // a conversion is under way
let changed = false;   // the text changed since it was sent
let tsv = null;        // the TSV of the text last converted, for the clipboard
let asked = 0;         // the id of the last identification asked of the worker
let shownTable = 0;    // how many tables were shown: a later one stops the rest of an earlier
const answers = new Map();

function convert() {
  if (busy) {
    changed = true;
    return;
  }
  busy = true;
  changed = false;
  sent += 1;
  setFiles(null);
  worker.postMessage({ id: sent, text: input.value, tableRows: TABLE_ROWS });
}

function setFiles(files) {
  tsv = files ? files.tsv : null;
  if (files) {
    copy.removeAttribute('aria-disabled');
  } else {
    copy.setAttribute('aria-disabled', 'true');
  }
  for (const [name, link] of Object.entries(links)) {
    if (link.href) {
      URL.revokeObjectURL(link.href);
    }
    if (files) {
      link.href = URL.createObjectURL(files[name]);
      link.removeAttribute('aria-disabled');
    } else {
      link.removeAttribute('href');
      link.setAttribute('aria-disabled', 'true');
    }
  }
}

function plural(count, one, many) {
  return `${number.format(count)} ${count === 1 ? one : many}`;
}

function setText(element, text) {
  if (element.textContent !== text) {
    element.textContent = text; // only a change is announced
  }
}

// Each column's headers, short forms (abbr) first, joined: "ESN Hex". A narrow screen shows a
// card for each row, each cell with its label, as the header row no longer stands above it.
function columnLabels(table) {
  const grid = [];
  [...table.tHead.rows].forEach((row, r) => {
    grid[r] ??= [];
    let column = 0;
    for (const cell of row.cells) {
      while (grid[r][column]) {
        column += 1;
      }
      for (let down = 0; down < cell.rowSpan; down += 1) {
        for (let across = 0; across < cell.colSpan; across += 1) {
          (grid[r + down] ??= [])[column + across] = cell;
        }
      }
      column += cell.colSpan;
    }
  });
  return grid[0].map((_, column) => [...new Set(grid.map((row) => row[column]))]
    .map((cell) => cell.abbr || cell.textContent.trim()).join(' '));
}

// The cells of a row, from one record of esnconv's JSON Lines; columns as in its CSV.
function cells(record) {
  const blank = Array(14).fill('');
  if (record.kind === 'error') {
    blank[9] = record.error;
    return [record.line, record.input, 'error', ...blank, ''];
  }
  if (record.kind === 'EID') {
    return [record.line, record.input, record.kind, ...blank, record.eid.number];
  }
  const esn = record.kind === 'ESN' ? record.esn : record.pseudo_esn;
  const meid = record.meid || {};
  const imei = record.imei || {};
  const code = esn.manufacturer_code ?? Number(esn.amps.slice(0, 3));
  return [record.line, record.input, record.kind, esn.hex, esn.decimal, esn.amps, esn.tacs, code,
    meid.hex ?? '', meid.hex_check_digit ?? '', meid.decimal ?? '',
    meid.decimal_check_digit ?? '', esn.note ?? '', imei.number ?? '', imei.tac ?? '',
    imei.serial_number ?? '', imei.software_version ?? '', ''];
}

function tableRows(records) {
  const fragment = document.createDocumentFragment();
  for (const line of records) {
    const record = JSON.parse(line);
    const row = document.createElement('tr');
    if (record.kind === 'error') {
      row.className = 'error';
    }
    cells(record).forEach((value, column) => {
      const cell = document.createElement(column === 0 ? 'th' : 'td');
      if (column === 0) {
        cell.scope = 'row';
      } else if (column === 12) {
        cell.className = 'reason';
      }
      cell.dataset.label = labels[column];
      cell.textContent = String(value);
      row.append(cell);
    });
    fragment.append(row);
  }
  return fragment;
}

// The first rows come with the counts, the rest in a task after the frame that shows them: laying
// out a thousand rows takes longer than drawing the counts and a screen of rows, and all but the
// first few are below the table's fold. The table is busy (aria-busy) until it holds them all.
function showTable(jsonLines) {
  const records = jsonLines.split('\n').filter((line) => line !== '');
  shownTable += 1;
  const shown = shownTable;
  rows.replaceChildren(tableRows(records.slice(0, FIRST_ROWS)));
  if (records.length <= FIRST_ROWS) {
    results.removeAttribute('aria-busy');
    return;
  }
  results.setAttribute('aria-busy', 'true');
  requestAnimationFrame(() => later(() => {
    if (shown === shownTable) { // else a newer conversion's rows replaced these
      rows.append(tableRows(records.slice(FIRST_ROWS)));
      results.removeAttribute('aria-busy');
    }
  }));
}

// A task at the lowest priority, where the browser ranks tasks: the rows below the fold give way
// to the page's other work and to whatever the reader does meanwhile.
function later(task) {
  if (globalThis.scheduler?.postTask) {
    scheduler.postTask(task, { priority: 'background' });
  } else {
    setTimeout(task);
  }
}

function showCounts({ converted, failed, table }) {
  const lines = converted + failed;
  if (lines === 0) {
    setText(counts, 'No identifiers yet: paste or type them above, one a line.');
  } else {
    setText(counts, `${plural(converted, 'line', 'lines')} converted, ` +
      `${plural(failed, 'line', 'lines')} did not.`);
  }
  tableNote.hidden = lines <= TABLE_ROWS;
  tableNote.textContent = tableNote.hidden ? '' :
    `The table shows the first ${number.format(TABLE_ROWS)} of ${number.format(lines)} rows; ` +
    'the downloads hold every row.';
  showTable(table);
}

worker.onmessage = ({ data }) => {
  if (data.kind === 'identified' || data.kind === 'identify-failure') {
    const waiting = answers.get(data.id);
    answers.delete(data.id);
    if (data.kind === 'identified') {
      waiting?.resolve(data.records);
    } else {
      waiting?.reject(new Error(data.message));
    }
    return;
  }
  if (data.kind === 'counts') {
    showCounts(data);
    return;
  }
  busy = false;
  if (data.kind === 'too-long') {
    setText(counts, `This text has ${plural(data.lines, 'line', 'lines')}; the page converts ` +
      `at most ${number.format(data.limit)} at a time. Convert it in parts, or with esnconv.`);
    tableNote.hidden = true;
    showTable('');
  } else if (data.kind === 'failure') {
    setText(counts, `The conversion failed: ${data.message}`);
  } else if (data.id === sent && !changed) {
    setFiles(data);
  }
  if (changed) {
    convert();
  }
};

worker.onerror = (event) => {
  busy = false;
  setText(counts, `The converter could not start: ${event.message || 'unknown error'}`);
};

// A link without an href cannot be followed; this keeps a click on one that is not ready quiet.
for (const link of Object.values(links)) {
  link.addEventListener('click', (event) => {
    if (!link.href) {
      event.preventDefault();
    }
  });
}

copy.addEventListener('click', async () => {
  if (!tsv) {
    return;
  }
  try {
    await navigator.clipboard.writeText(await tsv.text());
    setText(scanStatus, 'The results are on the clipboard as TSV, with a header row.');
  } catch (error) {
    setText(scanStatus, `The results could not be copied: ${error.message || error.name}`);
  }
});

// What each text is, by the converter's own reading: its JSON record, or null for a blank one.
function identify(texts) {
  asked += 1;
  const id = asked;
  return new Promise((resolve, reject) => {
    answers.set(id, { resolve, reject });
    worker.postMessage({ kind: 'identify', id, lines: texts });
  });
}

function lines() {
  return new Set(input.value.split(/\r\n|\r|\n/).map((line) => line.trim()));
}

// Lines added at the end of the text, as if pasted there.
function addLines(added) {
  if (added.length === 0) {
    return;
  }
  const text = input.value;
  input.value = text + (text && !/[\r\n]$/.test(text) ? '\n' : '') + added.join('\n') + '\n';
  convert();
}

startReaders({ addLines, identify, inList: (text) => lines().has(text) });

input.addEventListener('input', convert);
convert(); // a text that the browser restored, or the empty one
