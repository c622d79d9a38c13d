// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The site's service worker: keeps every file of the site as one version, answers from it first
// and so lets both pages load and run offline. The message file, which a host may replace
// without a build, is asked of the network with a short time limit and answered from what is
// kept after it; a later answer is kept for the next load.
//
// A version is installed only if every file fetched is the one the build listed (by SHA-256),
// so that a site caught halfway through an upload is not kept. A new version waits while a page
// of the old one runs; a navigation with no other page of the site open hands over to it and is
// answered from it, so that no page ever gets files of two versions.

// The build replaces this line with the site's files and version (web/site/service_worker.cmake).
const SITE = { version: 'unbuilt', files: [] };

const SCOPE = new URL(self.registration.scope);
// Each copy of the site on an origin (two folders of one host) keeps caches of its own, named
// after its folder, and removes only its own older versions.
const PREFIX = 'parvonite-';
const CACHE = `${PREFIX}${SITE.version} ${SCOPE.pathname}`;
const DIGESTS = new Map(SITE.files);
const MESSAGES = 'kesmit';
// What the page reads of the message file at most; a larger one is never kept.
const MESSAGES_LIMIT = 16 * 1024 * 1024;
// How long a load waits for the network's message file: with a copy kept, not long enough to
// hold up the form; with none, as long as the page itself waits.
const MESSAGES_WAIT_KEPT_MS = 500;
const MESSAGES_WAIT_NONE_MS = 2000;
// An install waits longer, as no page waits for it; without the file it installs all the same.
const MESSAGES_WAIT_INSTALL_MS = 10000;
// A file whose name carries a digest of its bytes (page.0123456789abcdef.js: the form page's
// scripts, web/form/versioned_names.cmake): no other build has a file of that name, so it is kept
// as the network answered it, which lets the browser keep the compiled code of a script beside it.
const VERSIONED = /^(.*)\.[0-9a-f]{16}(\.[a-z]+)$/;
// The site's files by the names they have without their digest.
const NAMES = new Map(SITE.files.map(([path]) => [path.replace(VERSIONED, '$1$2'), path]));
function nameOf(file) {
  return NAMES.get(file) ?? file;
}
// The files the form page needs before it can draw, named in a Link header of the page as kept:
// the browser asks for them as soon as the page's answer is in, some milliseconds before it has
// parsed the page's own preload links (which serve a load that no worker answers). Each is asked
// for as the page asks for it (a style, a script, a fetch without credentials), so that the page
// takes the early answer and never asks again.
const EARLY = new Map([['index.html', [
  `<${nameOf('page.css')}>; rel=preload; as=style`,
  `<${nameOf('page.js')}>; rel=preload; as=script`,
  `<${nameOf('parvonite.js')}>; rel=preload; as=script`,
  `<${nameOf('parvonite.wasm')}>; rel=preload; as=fetch; crossorigin`
].join(', ')]]);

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
  const own = VERSIONED.test(path) ? response.clone() : null;
  const body = await response.arrayBuffer();
  if (digest !== null && hex(await crypto.subtle.digest('SHA-256', body)) !== digest) {
    throw new Error(`${path} is not the file of site version ${SITE.version}`);
  }
  if (own !== null) {
    await cache.put(urlOf(path), own);
    return;
  }
  // Any other file is kept as one that the browser must ask for again each time: otherwise its
  // memory cache may hand a page of the new version a file that a page of the old one loaded.
  const headers = new Headers(response.headers);
  headers.set('Cache-Control', 'no-cache');
  if (EARLY.has(path)) {
    headers.append('Link', EARLY.get(path));
  }
  await cache.put(urlOf(path), new Response(body, {
    status: response.status, statusText: response.statusText, headers }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(SITE.files.filter(([path]) => path !== MESSAGES)
        .map(([path, digest]) => keep(cache, path, digest)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // The site works without a message file (the page has its own messages): a host that
    // serves none, or not one worth keeping, still gets the site installed.
    const messages = await Promise.race([fetchMessages({ cache: 'reload' }),
      later(MESSAGES_WAIT_INSTALL_MS)]);
    if (messages !== null && messages.keep) {
      await cache.put(urlOf(MESSAGES), messages.response);
    }
  })());
});

// This copy's caches of other versions, named as this one names them or as the versions before
// did (a name without the folder): those are told apart by holding this folder's form page.
async function ownOlderCaches() {
  const own = [];
  for (const name of await caches.keys()) {
    if (name === CACHE || !name.startsWith(PREFIX)) {
      continue;
    }
    const folder = name.indexOf(' ');
    const ours = folder === -1 ?
      (await (await caches.open(name)).match(urlOf('index.html'))) !== undefined :
      name.slice(folder + 1) === SCOPE.pathname;
    if (ours) {
      own.push(name);
    }
  }
  return own;
}

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await ownOlderCaches()) {
      await caches.delete(name);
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

// The message file from the network, as {response, keep}: keep only for a successful answer of
// this origin (a redirect elsewhere or a failed fetch is no message file of this host) that is no
// web page (a captive portal's sign-in page comes with 200 too) and no larger than the page
// reads. A larger one is read only as far as the page would read it. gone: the host has none.
async function fetchMessages(init) {
  let response;
  try {
    response = await fetch(new Request(urlOf(MESSAGES), init));
  } catch {
    return { response: null, keep: false, gone: false };
  }
  const type = (response.headers.get('Content-Type') || '').toLowerCase();
  const ours = response.type === 'basic' && new URL(response.url).origin === SCOPE.origin;
  if (!ours || !response.ok || /^(text\/html|application\/xhtml\+xml)\b/.test(type)) {
    if (ours && (response.status === 404 || response.status === 410)) {
      return { response, keep: false, gone: true };
    }
    response.body?.cancel().catch(() => {});
    return { response: null, keep: false, gone: false };
  }
  // Read one chunk past the limit at most, to tell a file of exactly the limit from a larger one.
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  let whole = false;
  while (!whole && size <= MESSAGES_LIMIT) {
    const part = await reader.read();
    whole = part.done;
    if (!whole) {
      chunks.push(part.value);
      size += part.value.length;
    }
  }
  if (!whole) {
    reader.cancel().catch(() => {});
  }
  const body = new Uint8Array(Math.min(size, MESSAGES_LIMIT));
  let at = 0;
  for (const chunk of chunks) {
    const part = chunk.subarray(0, body.length - at);
    body.set(part, at);
    at += part.length;
  }
  const headers = new Headers(response.headers);
  headers.set('Cache-Control', 'no-cache');
  headers.delete('Content-Length');
  headers.delete('Content-Encoding');
  return {
    response: new Response(body, { status: response.status, statusText: response.statusText,
      headers }),
    keep: whole,
    gone: false
  };
}

function later(ms) {
  return new Promise((resolve) => setTimeout(() => resolve(null), ms));
}

// Asks the network for the message file, waiting for it only a short time: after that the copy
// kept is the answer, and what the network answers later is kept for the next load.
async function messagesWithin(event) {
  const cache = await caches.open(current);
  const kept = await cache.match(urlOf(MESSAGES));
  const fresh = fetchMessages({ cache: 'no-cache' }).then(async (messages) => {
    if (messages.keep) {
      await cache.put(urlOf(MESSAGES), messages.response.clone());
    } else if (messages.gone) {
      await cache.delete(urlOf(MESSAGES)); // the host has none now: the page's own messages
    }
    return messages;
  });
  event.waitUntil(fresh);
  const messages = await Promise.race(
    [fresh, later(kept ? MESSAGES_WAIT_KEPT_MS : MESSAGES_WAIT_NONE_MS)]);
  if (messages !== null && messages.response !== null && (messages.keep || messages.gone)) {
    return messages.response;
  }
  if (kept) {
    return kept;
  }
  if (messages !== null && messages.response !== null) {
    return messages.response; // the start of a file too large to keep, as the page reads it
  }
  // Nothing in time and nothing kept: the page's own messages.
  return new Response(null, { status: 504, statusText: 'No message file in time' });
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
  event.respondWith(path === MESSAGES ? messagesWithin(event) : cacheFirst(request, path));
});
