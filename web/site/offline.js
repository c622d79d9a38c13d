// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Both pages load this: it registers the service worker that keeps the whole site for offline
// use, once the page has loaded, so that its downloads never compete with the page's own; and it
// says when a new version of the site is waiting, with a control that reloads into it.
(() => {
  if (!('serviceWorker' in navigator)) {
    return;
  }

  function showWaiting() {
    if (document.getElementById('new-version') !== null) {
      return;
    }
    const notice = document.createElement('div');
    notice.id = 'new-version';
    notice.setAttribute('role', 'status');
    const text = document.createElement('span');
    text.textContent = 'A new version of the site is ready.';
    const reload = document.createElement('button');
    reload.id = 'new-version-reload';
    reload.type = 'button';
    reload.textContent = 'Reload';
    // The reload hands over to the new version when no other page of the site is open.
    reload.addEventListener('click', () => location.reload());
    notice.append(text, ' ', reload);
    document.body.append(notice);
  }

  // A version waits only behind one that runs this page: the first install activates at once.
  function watch(registration) {
    const check = () => {
      if (registration.waiting !== null && navigator.serviceWorker.controller !== null) {
        showWaiting();
      }
    };
    check();
    registration.addEventListener('updatefound', () => {
      const installing = registration.installing;
      installing?.addEventListener('statechange', () => {
        if (installing.state === 'installed') {
          check();
        }
      });
    });
  }

  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service-worker.js').then(watch, (error) => {
      console.warn(`The site will not work offline: ${error}`);
    });
  });
})();
