// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The converter page's own script, run before the program: the settings the program's glue
// reads (Module), whether the page can run at all, the program's files asked for and its
// WebAssembly compiled, how the screen is scaled, and the control that starts again.

window.Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  // Files asked for before the program starts, by name: {response, abort}, for page_fetch_file.
  early: {},
};

(() => {
  'use strict';

  // Set before the body is drawn, so that the fallback text never flashes where the page runs.
  if (typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function') {
    document.documentElement.classList.add('runs');
    // The message file comes in while the program's script and WebAssembly do, not after them.
    // Asked for as the program asks (page_library.js), which takes it with its own time limit.
    const abort = new AbortController();
    const response = fetch('kesmit', {cache: 'no-cache', signal: abort.signal});
    response.catch(() => {}); // the program sees a failure; nobody else should hear of it
    window.Module.early.kesmit = {response, abort};
    // The WebAssembly is compiled while the page is parsed, from the preloaded response, so that
    // the program's script finds it ready. Streaming needs the type application/wasm (and a
    // browser that streams): else the bytes are compiled once they are all in, as the glue
    // itself would.
    const streamed = typeof WebAssembly.compileStreaming === 'function' ?
      WebAssembly.compileStreaming(fetch('parvonite.wasm')) :
      Promise.reject(new TypeError('no streaming compilation'));
    const compiled = streamed.catch(async () => {
      const again = await fetch('parvonite.wasm');
      if (!again.ok) {
        throw new Error(`parvonite.wasm: ${again.status} ${again.statusText}`);
      }
      return WebAssembly.compile(await again.arrayBuffer());
    });
    compiled.catch(() => {}); // reported once the program's script asks for it
    window.Module.instantiateWasm = (imports, receive) => {
      compiled.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance),
              (error) => window.Module.printErr(`the program could not start: ${error}`));
      return {};
    };
  }

  // The page's style sizes the screen (page.css); the canvas keeps its 640 x 480 backing store
  // and the browser scales it without smoothing (image-rendering: pixelated): with one device
  // pixel or more per screen pixel, nearest-neighbour gives every glyph stroke at least one
  // device pixel at full contrast in the palette's own colours, and strokes differ in width by
  // one device pixel at most. Below that (a zoomed-out phone) nearest-neighbour would drop whole
  // strokes, so there the browser's smoothing (class smooth) averages them in. Only how it is
  // drawn changes here, never its size.
  function smoothIfSmall() {
    const canvas = document.getElementById('screen');
    const ratio = window.devicePixelRatio || 1;
    canvas.classList.toggle('smooth',
                            canvas.getBoundingClientRect().width * ratio < canvas.width);
  }

  // A window moved to a screen of another pixel density gets no resize event.
  function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      smoothIfSmall();
      watchRatio();
    }, {once: true});
  }

  document.addEventListener('DOMContentLoaded', () => {
    // The observer's first call comes with the first layout, before the first paint: calling
    // smoothIfSmall() here would force that layout now, ahead of the program's start.
    new ResizeObserver(smoothIfSmall).observe(document.getElementById('screen'));
    watchRatio();
    // The keypad's buttons take no focus from a pointer, so that the keyboard goes on typing on
    // the form; from Tab they do, and Enter or Space presses the focused one once.
    for (const id of ['keypad', 'tools']) {
      document.getElementById(id).addEventListener('mousedown', (event) => {
        event.preventDefault();
      });
    }
    document.getElementById('again').addEventListener('click', () => location.reload());
  });
})();
