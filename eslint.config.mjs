// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// ESLint's recommended rules for every JavaScript file of the project, run by ./test.sh with the
// ESLint that package-lock.json pins. One dialect, the ECMAScript of 2022: ES modules where a
// page, a worker or Node.js loads the file as one, classic scripts where the file must run before
// the page is parsed or sets what the program's glue reads, and the Emscripten libraries in the
// form that Emscripten links (members written as `function`, which it rewrites).
import js from '@eslint/js';
import globals from 'globals';

// What Emscripten's glue gives its --js-library files, and the program's own exports they call.
const emscripten = {
  mergeInto: 'readonly',
  LibraryManager: 'readonly',
  Module: 'readonly',
  Asyncify: 'readonly',
  HEAPU8: 'readonly',
  HEAPU32: 'readonly',
  UTF8ToString: 'readonly',
  lengthBytesUTF8: 'readonly',
  stringToUTF8: 'readonly',
  _malloc: 'readonly',
  _free: 'readonly',
  abort: 'readonly',
  _page_paste: 'readonly',
  _page_pause: 'readonly',
};

// Emscripten's preprocessor lines (#if ... #endif, never #else), made comments in place: ESLint
// reads the code of both builds at once, one being the other with the lines within.
const emscriptenPreprocessor = {
  preprocess: (text) => [text.replace(/^(\s*)#(if|endif)\b/gm, '$1//#$2')],
  postprocess: (messages) => messages.flat(),
  supportsAutofix: true,
};

export default [
  { ignores: ['build/', '**/node_modules/'] },
  js.configs.recommended,
  { languageOptions: { ecmaVersion: 2022 } },
  {
    files: ['web/form/page.js', 'web/site/offline.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['web/identifiers/*.js'],
    ignores: ['web/identifiers/*_worker.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['web/identifiers/*_worker.js'],
    languageOptions: { sourceType: 'module', globals: globals.worker },
  },
  {
    files: ['web/site/service_worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['console/web/*.js', 'web/form/page_library.js', 'esn/web/*.js'],
    processor: emscriptenPreprocessor,
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...emscripten } },
  },
  {
    files: ['lib/js/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals['shared-node-browser'] },
  },
  {
    files: ['tests/lib/js/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.node },
  },
  {
    files: ['eslint.config.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.node },
  },
];
