// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The site's service worker: keeps every file of the site as one version, answers from it first
// and so lets both pages load and run offline. The message file alone is fetched from the network
// first, so that a host's new messages show when online.
//
// A version is installed only if every file fetched is the one the build listed (by SHA-256),
// so that a site caught halfway through an upload is not kept. A new version waits while a page
// of the old one runs; a navigation with no other page of the site open hands over to it and is
// answered from it, so that no page ever gets files of two versions.

// The build replaces this line with the site's files and version (web/site/service_worker.cmake).
const SITE = { version: 'unbuilt', files: [] };

const PREFIX = 'parvonite-';
const CACHE = PREFIX + SITE.version;
const SCOPE = new URL(self.registration.scope);
const DIGESTS = new Map(SITE.files);
const NETWORK_FIRST = new Set(['kesmit']);

function urlOf(path) {
  return new URL(path, SCOPE).href;
}

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function keep(cache, path, digest) {
  // Past the HTTP cache, which may hold a file of another version.
  const response = await fetch(new Request(urlOf(path), { cache: 'reload' }));
  if (!response.ok) {
    throw new Error(`${path}: HTTP ${response.status}`);
  }
  const body = await response.arrayBuffer();
  if (digest !== null && hex(await crypto.subtle.digest('SHA-256', body)) !== digest) {
    throw new Error(`${path} is not the file of site version ${SITE.version}`);
  }
  // Kept as one that the browser must ask for again each time: otherwise its memory cache may
  // hand a page of the new version a file that a page of the old one loaded.
  const headers = new Headers(response.headers);
  headers.set('Cache-Control', 'no-cache');
  await cache.put(urlOf(path), new Response(body, {
    status: response.status, statusText: response.statusText, headers }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(SITE.files.map(([path, digest]) => keep(cache, path, digest)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// Asked by the version before this one to take over: answers with the name of its cache, which
// that one answers from until this one is active.
self.addEventListener('message', (event) => {
  if (event.data === 'take over' && event.ports.length === 1) {
    event.ports[0].postMessage(CACHE);
    event.waitUntil(self.skipWaiting());
  }
});

// The cache this worker answers from: its own, until it hands over to a newer version.
let current = CACHE;

// A navigation with no other page of the site open (the page being left is the one window there
// may be) hands over to a waiting version: the new page is answered from that version's cache,
// and so is everything it asks for until the new version is active. (The new version becomes
// active only once this worker has answered, so nothing here waits for that.)
async function cacheForNavigation() {
  const waiting = self.registration.waiting;
  if (current !== CACHE || !waiting ||
      (await self.clients.matchAll({ type: 'window' })).length > 1) {
    return current;
  }
  const channel = new MessageChannel();
  const name = new Promise((resolve) => {
    channel.port1.onmessage = ({ data }) => resolve(data);
  });
  waiting.postMessage('take over', [channel.port2]);
  current = await name;
  return current;
}

async function cacheFirst(request, path) {
  const name = request.mode === 'navigate' ? await cacheForNavigation() : current;
  const cache = await caches.open(name);
  return (await cache.match(urlOf(path))) || fetch(request);
}

async function networkFirst(request, path) {
  const cache = await caches.open(current);
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.ok) {
      await cache.put(urlOf(path), response.clone());
      return response;
    }
    if (response.status === 404 || response.status === 410) {
      await cache.delete(urlOf(path)); // the host has none now: the page's own messages
      return response;
    }
    return (await cache.match(urlOf(path))) || response;
  } catch (error) {
    const kept = await cache.match(urlOf(path));
    if (kept) {
      return kept;
    }
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== SCOPE.origin ||
      !url.pathname.startsWith(SCOPE.pathname)) {
    return;
  }
  let path = decodeURIComponent(url.pathname.slice(SCOPE.pathname.length));
  if (path === '') {
    path = 'index.html'; // what a host serves for the site's folder
  }
  if (!DIGESTS.has(path)) {
    return; // not a file of the site: the browser fetches it as usual
  }
  event.respondWith(NETWORK_FIRST.has(path) ? networkFirst(request, path) :
    cacheFirst(request, path));
});
