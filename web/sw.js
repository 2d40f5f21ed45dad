// Keeps the game playable offline: every file of the game is cached at install, and each
// request goes to the network first (so an update shows at once) and falls back to the
// cached copy when there is no network.
'use strict';
const CACHE = 'doorgunner';
const FILES = ['./', 'index.html', 'page.js', 'doorgunner.js', 'doorgunner.wasm', 'doorgunner.data',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  event.respondWith(fetch(req).then((res) => {
    if (res.ok) {
      const copy = res.clone();
      caches.open(CACHE).then((c) => c.put(req, copy));
    }
    return res;
  }).catch(() => caches.match(req, { ignoreSearch: true })));
});
