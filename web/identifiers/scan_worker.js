// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the barcodes of a photo or of a camera frame off the page's main thread, with ZXing-C++
// compiled to WebAssembly (the zxing-wasm package). Its WebAssembly file is the site's own copy
// beside this script, never one from elsewhere; the page starts this worker only when the user
// first opens a photo or scans, so that the page's first load does not fetch it.
//
// Messages in: { id, image: Blob } for a photo, { id, frame: ImageData } for a camera frame.
// Out: { id, barcodes: [{ text, format, position }] }, or { id, error } when it could not read.
import { prepareZXingModule, readBarcodes } from './zxing-wasm/reader/index.js';

const WASM = new URL('zxing-wasm/zxing_reader.wasm', self.location.href).href;

prepareZXingModule({
  overrides: {
    locateFile: (path, prefix) => (path.endsWith('.wasm') ? WASM : prefix + path),
  },
});

// Every kind of barcode a handset's label or box carries; more kinds tried cost time per frame.
const FORMATS = ['Code128', 'Code39', 'Code93', 'ITF', 'DataMatrix', 'QRCode', 'PDF417',
  'Aztec', 'EAN13', 'EAN8', 'UPCA', 'UPCE'];

const PHOTO_OPTIONS = { formats: FORMATS, tryHarder: true, tryRotate: true, tryInvert: true,
  tryDownscale: true, maxNumberOfSymbols: 32 };
// A frame comes again a moment later: a quicker, less thorough look at each.
const FRAME_OPTIONS = { formats: FORMATS, tryHarder: true, tryRotate: false, tryInvert: false,
  tryDownscale: true, maxNumberOfSymbols: 16 };

// A photo's pixels, decoded by the browser (quicker than the decoder's own JPEG reader), turned
// upright as its EXIF data says.
async function pixels(image) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(image, { imageOrientation: 'from-image' });
  } catch {
    throw new Error('not a picture this browser can open');
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return context.getImageData(0, 0, canvas.width, canvas.height);
}

self.onmessage = async ({ data }) => {
  const { id } = data;
  try {
    const input = data.image ? await pixels(data.image) : data.frame;
    const results = await readBarcodes(input, data.image ? PHOTO_OPTIONS : FRAME_OPTIONS);
    const barcodes = results.filter((result) => result.isValid).map((result) => ({
      text: result.text,
      format: result.format,
      position: result.position,
    }));
    self.postMessage({ id, barcodes });
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message || error) });
  }
};
