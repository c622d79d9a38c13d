// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The converter page's own script, run before the program: the settings the program's glue
// reads (Module), whether the page can run at all, the screen's size and the keypad's place, and
// the control that starts again.

window.Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};

(() => {
  'use strict';

  // Set before the body is drawn, so that the fallback text never flashes where the page runs.
  if (typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function') {
    document.documentElement.classList.add('runs');
  }

  // Where a whole multiple would be smaller than this share of the largest size that fits, the
  // screen is shown at that largest size instead.
  const wholeShare = 0.8;

  // How many device pixels each of the screen's pixels gets in a room of width x height CSS
  // pixels. The canvas keeps its 640 x 480 backing store and is scaled by the browser without
  // smoothing (image-rendering: pixelated). A whole multiple keeps every pixel square and alike;
  // where it would leave much of the room empty (a phone 1080 device pixels across holds 1.69
  // screens) the scale is fractional: with one device pixel or more per screen pixel,
  // nearest-neighbour still gives every glyph stroke at least one device pixel at full contrast
  // in the palette's own colours, and strokes differ in width by one device pixel at most. A
  // larger backing store drawn down would instead smooth every one-pixel stroke into grey and
  // change the pixels the canvas holds. Below one device pixel per screen pixel nearest-neighbour
  // would drop whole strokes, so there the browser's smoothing (class smooth) averages them in.
  function deviceScale(canvas, width, height, ratio) {
    const fit = Math.max(Math.min(width * ratio / canvas.width, height * ratio / canvas.height), 0);
    const whole = Math.floor(fit);
    return whole >= 1 && whole >= fit * wholeShare ? whole : fit;
  }

  // Tries the controls below the screen and beside it, and keeps the one that lets the screen be
  // larger (below when both are the same, or when neither leaves the controls room).
  function fit() {
    const main = document.querySelector('main');
    const canvas = document.getElementById('screen');
    const controls = document.getElementById('controls');
    const ratio = window.devicePixelRatio || 1;
    // Measured with no screen in the way: a screen too large for a new window would bring up
    // scroll bars that take room and leave no resize event when they go.
    canvas.style.width = canvas.style.height = '0';
    const style = getComputedStyle(main);
    const pad = parseFloat(style.paddingLeft) || 0;
    const gap = parseFloat(style.columnGap) || 0;
    const roomWidth = document.documentElement.clientWidth - 2 * pad;
    const roomHeight = document.documentElement.clientHeight - 2 * pad;
    let best = {beside: false, scale: -1};
    for (const beside of [false, true]) {
      main.classList.toggle('beside', beside);
      const box = controls.getBoundingClientRect();
      if (box.width > roomWidth || box.height > roomHeight) {
        continue;
      }
      const scale = deviceScale(canvas, roomWidth - (beside ? box.width + gap : 0),
                                roomHeight - (beside ? 0 : box.height + gap), ratio);
      if (scale > best.scale) {
        best = {beside, scale};
      }
    }
    if (best.scale < 0) {
      best = {beside: false, scale: deviceScale(canvas, roomWidth, roomHeight, ratio)};
    }
    main.classList.toggle('beside', best.beside);
    canvas.classList.toggle('smooth', best.scale < 1);
    // Whole device pixels, so that the browser's scaling starts on a pixel's edge.
    canvas.style.width = `${Math.floor(canvas.width * best.scale) / ratio}px`;
    canvas.style.height = `${Math.floor(canvas.height * best.scale) / ratio}px`;
  }

  // A window moved to a screen of another pixel density gets no resize event.
  function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      fit();
      watchRatio();
    }, {once: true});
  }

  document.addEventListener('DOMContentLoaded', () => {
    fit();
    window.addEventListener('resize', fit);
    watchRatio();
    // The keypad's buttons take no focus from a pointer, so that the keyboard goes on typing on
    // the form; from Tab they do, and Enter or Space presses the focused one once.
    for (const id of ['keypad', 'clipboard']) {
      document.getElementById(id).addEventListener('mousedown', (event) => {
        event.preventDefault();
      });
    }
    document.getElementById('again').addEventListener('click', () => location.reload());
  });
})();
