// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side in the page beyond the console, linked in with --js-library: the message
// file fetched from the page's folder, and the text of the form for screen readers.

mergeInto(LibraryManager.library, {
  // Fetches name from the page's folder, at most limit bytes of it (the reader stops there too),
  // waiting for it at most wait_ms: its size, with the bytes in *data (malloc'd), or -1 when the
  // server has no such file or none came in time.
  page_fetch_file__deps: ['$Asyncify', 'malloc'],
  page_fetch_file: function (name, limit, data, wait_ms) {
    return Asyncify.handleAsync(async () => {
      // A host that takes the connection and never answers must not hold the form back: past
      // wait_ms the page goes on without the file (the service worker answers sooner).
      // The page may have asked for it already (page.js), in the same way.
      const path = UTF8ToString(name);
      const early = Module.early && Module.early[path];
      if (early) {
        delete Module.early[path];
      }
      const abort = early ? early.abort : new AbortController();
      const timer = setTimeout(() => abort.abort(), wait_ms);
      try {
        const response = await (early ? early.response :
          fetch(path, {cache: 'no-cache', signal: abort.signal}));
        // A web page is no message file: a captive portal's sign-in page comes with 200 too.
        const type = response.headers.get('Content-Type') || '';
        if (!response.ok || !response.body || /^\s*(text\/html|application\/xhtml\+xml)\b/i.test(type)) {
          return -1;
        }
        const reader = response.body.getReader();
        const chunks = [];
        let size = 0;
        while (size < limit) {
          const part = await reader.read();
          if (part.done) {
            break;
          }
          chunks.push(part.value);
          size += part.value.length;
        }
        if (size >= limit) {
          reader.cancel().catch(() => {});
          size = limit;
        }
        const bytes = _malloc(Math.max(size, 1));
        let at = 0;
        for (const chunk of chunks) {
          const n = Math.min(chunk.length, size - at);
          HEAPU8.set(chunk.subarray(0, n), bytes + at);
          at += n;
        }
        HEAPU32[data >> 2] = bytes;
        return size;
      } catch {
        return -1; // offline, refused or too late: the built-in messages
      } finally {
        clearTimeout(timer);
      }
    });
  },

  // The screen as text, one paragraph a line that is not empty (UTF-8, each line ending in '\n'),
  // in the page's visually hidden copy of the screen that screen readers read.
  page_show_text: function (text) {
    const box = document.getElementById('screen-text');
    const lines = UTF8ToString(text).split('\n').filter((line) => line !== '');
    const paragraphs = lines.map((line) => {
      const p = document.createElement('p');
      p.textContent = line;
      return p;
    });
    box.replaceChildren(...paragraphs);
  },

  page_form_rows: function (rows) {
    Module.formRows = UTF8ToString(rows);
  },

  // Copy and paste as in the window: the page's copy event (Ctrl+C, the browser's menu, the Copy
  // control) puts the form's rows on the clipboard, its paste event (Ctrl+V, the Paste control)
  // types the text pasted. Only while the page, the form or one of its controls has the focus: a
  // text field, or a selection on the page, keeps the browser's own.
  page_clipboard__deps: ['malloc', 'free'],
  page_clipboard: function (con) {
    Module.formRows = '';
    function ours() {
      const focused = document.activeElement;
      return (focused === null || focused === document.body ||
              focused === document.documentElement || focused.id === 'screen' ||
              focused.closest('#controls') !== null) &&
             String(window.getSelection()) === '';
    }
    function paste(text) {
      const size = lengthBytesUTF8(text) + 1;
      const utf8 = _malloc(size);
      stringToUTF8(text, utf8, size);
      _page_paste(con, utf8);
      _free(utf8);
    }
    document.addEventListener('copy', (event) => {
      if (ours() && Module.formRows !== '' && event.clipboardData) {
        event.clipboardData.setData('text/plain', Module.formRows);
        event.preventDefault();
      }
    });
    document.addEventListener('paste', (event) => {
      if (ours() && event.clipboardData) {
        paste(event.clipboardData.getData('text/plain'));
        event.preventDefault();
      }
    });
    // The controls, for touch screens, which have no Ctrl+C or Ctrl+V: the asynchronous
    // clipboard where the browser offers it, else the browser's own copy.
    document.getElementById('copy').addEventListener('click', () => {
      if (Module.formRows === '') {
        return;
      }
      const fallback = () => document.execCommand('copy');
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(Module.formRows).catch(fallback);
      } else {
        fallback();
      }
    });
    document.getElementById('paste').addEventListener('click', () => {
      if (navigator.clipboard && navigator.clipboard.readText) {
        // Refused (no permission): nothing is typed, as with an empty clipboard.
        navigator.clipboard.readText().then(paste, () => {});
      }
    });
  },

  // The message line's pause control (moving text must be able to stop): pressed, it holds the
  // line where it stands; it starts pressed where the user prefers reduced motion.
  page_pause_control: function (form) {
    const control = document.getElementById('pause');
    const reduce = matchMedia('(prefers-reduced-motion: reduce)').matches;
    control.setAttribute('aria-pressed', String(reduce));
    control.addEventListener('click', () => {
      const paused = control.getAttribute('aria-pressed') !== 'true';
      control.setAttribute('aria-pressed', String(paused));
      _page_pause(form, paused ? 1 : 0);
    });
    return reduce ? 1 : 0;
  },

  // Says text once through the polite live region. A new node each time, so that the same result
  // twice is announced twice.
  page_announce: function (text) {
    const region = document.getElementById('announce');
    const p = document.createElement('p');
    p.textContent = UTF8ToString(text);
    region.replaceChildren(p);
  }
});
