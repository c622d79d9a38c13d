// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The identifier page's readers: the camera's viewfinder, photos and files opened or dropped on
// the page. Barcodes are read by the scan worker, which is started only when the first photo is
// opened or the camera first scans, so that the page's first load does not fetch the decoder;
// what each barcode is, the page's converter says (see convert.js).

// The longest side of a camera frame handed to the decoder: a 1080p frame whole, so that the bars
// of a label held at arm's length stay wide enough; such a frame is read in tens of milliseconds.
const FRAME_SIDE_PX = 1920;
const MARK_MS = 1500;   // how long a barcode's mark stays on the viewfinder
const SEEN_MS = 4000;   // how long a barcode that is no identifier is shown
const FRAME_GAP_MS = 40; // between the end of one frame's reading and the next frame
// Product codes on a box: never an identifier, whatever their digits.
const PRODUCT_CODES = new Set(['EAN13', 'EAN8', 'UPCA', 'UPCE', 'EANUPC', 'ISBN']);

let scanner = null;
let scannerRequest = 0;
const scannerWaiting = new Map();

// The scan worker, started on first use.
function scanWorker() {
  if (!scanner) {
    scanner = new Worker('scan_worker.js', { type: 'module' });
    scanner.onmessage = ({ data }) => {
      const waiting = scannerWaiting.get(data.id);
      scannerWaiting.delete(data.id);
      if (data.error) {
        waiting?.reject(new Error(data.error));
      } else {
        waiting?.resolve(data.barcodes);
      }
    };
    scanner.onerror = (event) => {
      for (const waiting of scannerWaiting.values()) {
        waiting.reject(new Error(event.message || 'the barcode reader could not start'));
      }
      scannerWaiting.clear();
      scanner = null;
    };
  }
  return scanner;
}

// The barcodes of a photo (a Blob) or of a frame (ImageData).
function readBarcodes(message) {
  const worker = scanWorker();
  scannerRequest += 1;
  const id = scannerRequest;
  return new Promise((resolve, reject) => {
    scannerWaiting.set(id, { resolve, reject });
    worker.postMessage({ id, ...message });
  });
}

// The first cell of each CSV row (quotes as RFC 4180 has them); a first row whose first cell
// has no digit is a header.
export function firstColumn(text) {
  const cells = [];
  let at = 0;
  while (at < text.length) {
    let cell = '';
    if (text[at] === '"') {
      at += 1;
      while (at < text.length) {
        if (text[at] === '"' && text[at + 1] === '"') {
          cell += '"';
          at += 2;
        } else if (text[at] === '"') {
          at += 1;
          break;
        } else {
          cell += text[at];
          at += 1;
        }
      }
    }
    const end = text.slice(at).search(/[,;\t\r\n]/);
    const stop = end < 0 ? text.length : at + end;
    cell += text.slice(at, stop);
    cells.push(cell.trim());
    // The rest of the row, quoted fields and all, up to its line end.
    let quoted = false;
    at = stop;
    while (at < text.length && (quoted || (text[at] !== '\n' && text[at] !== '\r'))) {
      quoted = text[at] === '"' ? !quoted : quoted;
      at += 1;
    }
    at += text.startsWith('\r\n', at) ? 2 : 1;
  }
  if (cells.length > 0 && !/[0-9]/.test(cells[0])) {
    cells.shift();
  }
  return cells;
}

function isTextFile(file) {
  return file.type.startsWith('text/') || /\.(txt|csv|tsv)$/i.test(file.name);
}

function isCsv(file) {
  return file.type === 'text/csv' || /\.(csv|tsv)$/i.test(file.name) ||
    file.type === 'text/tab-separated-values';
}

// page: { addLines(lines), identify(texts) -> records, announce(text), inList(text) }.
export function startReaders(page) {
  const scanButton = document.getElementById('scan');
  const files = document.getElementById('files');
  const status = document.getElementById('scan-status');
  const viewfinder = document.getElementById('viewfinder');
  const video = document.getElementById('camera');
  const marks = document.getElementById('marks');
  const seen = document.getElementById('seen');
  const torch = document.getElementById('torch');
  const switchCamera = document.getElementById('switch-camera');
  const closeCamera = document.getElementById('close-camera');

  let queue = Promise.resolve(); // barcodes are taken one batch after another
  let seenTimer = 0;
  let stream = null;
  let cameras = [];
  let camera = 0;
  let scanning = false;
  let sessions = 0; // how many times the camera was opened
  let audio = null;

  function say(text) {
    status.textContent = text;
  }

  function showSeen(barcodes) {
    if (barcodes.length === 0) {
      return;
    }
    seen.textContent = 'Seen, not an identifier: ' +
      barcodes.map((barcode) => `${barcode.text} (${barcode.format})`).join(', ');
    clearTimeout(seenTimer);
    seenTimer = setTimeout(() => {
      seen.textContent = '';
    }, SEEN_MS);
  }

  // A short tone and a buzz where the device has one, for each new identifier.
  function confirm() {
    // A page that was never touched may neither vibrate nor sound, and the browser says so in
    // its log: the mark and the announcement tell then.
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) {
      return;
    }
    navigator.vibrate?.(60);
    try {
      audio ??= new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.frequency.value = 1760;
      gain.gain.value = 0.15;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.08);
    } catch {
      // No sound here: the mark and the announcement still tell.
    }
  }

  // Sorts barcodes into identifiers that are new, identifiers already in the list and others,
  // and adds the new ones, each once.
  function take(barcodes) {
    const result = queue.then(async () => {
      const texts = [...new Set(barcodes.map((barcode) => barcode.text.trim()))];
      // A text with a control character is no identifier.
      // eslint-disable-next-line no-control-regex -- the controls are what it looks for
      const candidates = texts.filter((text) => text && !/[\0-\x1F\x7F]/.test(text) &&
        !barcodes.some((barcode) => barcode.text.trim() === text &&
          PRODUCT_CODES.has(barcode.format)));
      const records = candidates.length > 0 ? await page.identify(candidates) : [];
      const kinds = new Map();
      candidates.forEach((text, i) => {
        const record = records[i];
        if (record && record.kind !== 'error') {
          kinds.set(text, record.kind);
        }
      });
      const added = [...kinds.keys()].filter((text) => !page.inList(text));
      if (added.length > 0) {
        page.addLines(added);
      }
      const others = barcodes.filter((barcode) => !kinds.has(barcode.text.trim()));
      return { added: added.map((text) => ({ text, kind: kinds.get(text) })), kinds, others };
    });
    queue = result.catch(() => {});
    return result;
  }

  // Photos and files, opened or dropped: images read for their barcodes, text files added as
  // if pasted.
  async function open(list) {
    const images = list.filter((file) => !isTextFile(file));
    const texts = list.filter(isTextFile);
    const messages = [];
    for (const file of texts) {
      const text = await file.text();
      const lines = isCsv(file) ? firstColumn(text) : text.split(/\r\n|\r|\n/);
      page.addLines(lines.filter((line) => line.trim()));
      messages.push(`${file.name}: ${lines.filter((line) => line.trim()).length} lines added`);
    }
    for (const file of images) {
      say(`Reading ${file.name}…`);
      try {
        const barcodes = await readBarcodes({ image: file });
        const { added, others } = await take(barcodes);
        showSeen(others);
        if (added.length > 0) {
          confirm();
        }
        const found = added.length === 0 ? 'no new identifier' :
          added.map(({ text, kind }) => `${kind} ${text}`).join(', ');
        messages.push(`${file.name}: ${found}` +
          (others.length > 0 ? `; ${others.length} other barcode${others.length === 1 ? '' : 's'}` +
            ' not an identifier' : '') + (barcodes.length === 0 ? ' (no barcode found)' : ''));
      } catch (error) {
        messages.push(`${file.name}: could not be read (${error.message})`);
      }
    }
    say(messages.join('. ') + (messages.length > 0 ? '.' : ''));
  }

  files.addEventListener('change', () => {
    const list = [...files.files];
    files.value = '';
    open(list);
  });

  const hasFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
  document.addEventListener('dragover', (event) => {
    if (hasFiles(event)) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
      document.body.classList.add('dropping');
    }
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) {
      document.body.classList.remove('dropping');
    }
  });
  document.addEventListener('drop', (event) => {
    document.body.classList.remove('dropping');
    if (hasFiles(event)) {
      event.preventDefault();
      open([...event.dataTransfer.files]);
    }
  });

  // The camera.

  function mark(barcodes, kinds, scale) {
    const context = marks.getContext('2d');
    context.clearRect(0, 0, marks.width, marks.height);
    for (const { text, position } of barcodes) {
      const identifier = kinds.has(text.trim());
      context.strokeStyle = identifier ? '#1e8e3e' : '#e37400';
      context.fillStyle = context.strokeStyle;
      context.lineWidth = 6;
      const corners = [position.topLeft, position.topRight, position.bottomRight,
        position.bottomLeft].map(({ x, y }) => [x / scale, y / scale]);
      context.beginPath();
      corners.forEach(([x, y], i) => (i === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
      context.closePath();
      context.stroke();
      context.font = `bold ${Math.max(16, marks.width / 40)}px system-ui, sans-serif`;
      const [x, y] = corners[0];
      context.fillText(identifier ? `✓ ${kinds.get(text.trim())}` : '✗ not an identifier',
        x, Math.max(20, y - 8));
    }
    clearTimeout(mark.timer);
    mark.timer = setTimeout(() => context.clearRect(0, 0, marks.width, marks.height), MARK_MS);
  }

  function frame() {
    const width = video.videoWidth;
    const height = video.videoHeight;
    const scale = Math.max(1, Math.max(width, height) / FRAME_SIDE_PX);
    const canvas = frame.canvas ??= document.createElement('canvas');
    canvas.width = Math.round(width / scale);
    canvas.height = Math.round(height / scale);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    marks.width = canvas.width;
    marks.height = canvas.height;
    return context.getImageData(0, 0, canvas.width, canvas.height);
  }

  // One loop for each time the camera is opened: a loop of a camera since closed ends, even if
  // it was still reading a frame when another was opened.
  async function scanFrames(session) {
    while (scanning && session === sessions) {
      if (video.readyState >= 2 && video.videoWidth > 0) {
        try {
          const pixels = frame();
          const barcodes = await readBarcodes({ frame: pixels });
          if (!scanning || session !== sessions) {
            break;
          }
          const { added, kinds, others } = await take(barcodes);
          mark(barcodes, kinds, 1);
          showSeen(others);
          if (added.length > 0) {
            confirm();
            say('Added ' + added.map(({ text, kind }) => `${kind} ${text}`).join(', ') + '.');
          }
        } catch (error) {
          say(`The camera's frames could not be read: ${error.message}`);
          stop();
          break;
        }
      }
      await new Promise((resolve) => setTimeout(resolve, FRAME_GAP_MS));
    }
  }

  function stop() {
    scanning = false;
    stream?.getTracks().forEach((track) => track.stop());
    stream = null;
    video.srcObject = null;
    viewfinder.hidden = true;
    scanButton.setAttribute('aria-expanded', 'false');
  }

  function refused(error) {
    switch (error.name) {
      case 'NotAllowedError':
      case 'SecurityError':
        return 'The camera was not allowed: to scan, allow this page the camera in the ' +
          "browser's site settings. Photos, files and typing still work.";
      case 'NotFoundError':
      case 'OverconstrainedError':
        return 'No camera was found. Photos, files and typing still work.';
      default:
        return `The camera could not start (${error.message || error.name}). Photos, files ` +
          'and typing still work.';
    }
  }

  async function start() {
    if (!navigator.mediaDevices?.getUserMedia) {
      say('This browser gives this page no camera: it needs the page served over HTTPS or ' +
        'from localhost. Photos, files and typing still work.');
      return;
    }
    const chosen = cameras[camera];
    let next;
    try {
      next = await navigator.mediaDevices.getUserMedia({
        audio: false,
        video: chosen ? { deviceId: { exact: chosen.deviceId } } :
          { facingMode: { ideal: 'environment' }, width: { ideal: 1920 }, height: { ideal: 1080 } },
      });
    } catch (error) {
      say(refused(error));
      return;
    }
    stop();
    stream = next;
    video.srcObject = stream;
    viewfinder.hidden = false;
    scanButton.setAttribute('aria-expanded', 'true');
    // Not waited for: frames are read whenever they come, and a muted inline video plays
    // without a gesture.
    video.play().catch(() => {});
    const track = stream.getVideoTracks()[0];
    const capabilities = track.getCapabilities?.() ?? {};
    torch.hidden = !capabilities.torch;
    torch.setAttribute('aria-pressed', 'false');
    cameras = (await navigator.mediaDevices.enumerateDevices())
      .filter((device) => device.kind === 'videoinput');
    camera = Math.max(0, cameras.findIndex((device) =>
      device.deviceId === track.getSettings().deviceId));
    switchCamera.hidden = cameras.length < 2;
    say('The camera is on: hold a label in view. Each identifier read is added once.');
    scanning = true;
    sessions += 1;
    scanFrames(sessions);
  }

  scanButton.addEventListener('click', () => {
    if (scanning) {
      stop();
      say('The camera is off.');
    } else {
      start();
    }
  });
  closeCamera.addEventListener('click', () => {
    stop();
    say('The camera is off.');
    scanButton.focus();
  });
  switchCamera.addEventListener('click', () => {
    camera = (camera + 1) % Math.max(1, cameras.length);
    start();
  });
  torch.addEventListener('click', async () => {
    const on = torch.getAttribute('aria-pressed') !== 'true';
    try {
      await stream.getVideoTracks()[0].applyConstraints({ advanced: [{ torch: on }] });
      torch.setAttribute('aria-pressed', String(on));
    } catch {
      torch.hidden = true;
    }
  });
  addEventListener('pagehide', stop);
}
