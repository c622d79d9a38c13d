// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Both pages load this: it registers the service worker that keeps the whole site for offline
// use, once the page has loaded, so that its downloads never compete with the page's own.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service-worker.js').catch((error) => {
      console.warn(`The site will not work offline: ${error}`);
    });
  });
}
