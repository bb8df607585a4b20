// Keeps the page's files, so the game starts offline once it has been
// visited. The build writes its files' digest into `version`: a new build is
// a new service worker, which fetches the new files at the next visit and
// drops the old ones.
'use strict';

const version = '@VERSION@';
// Named for this copy's folder too: copies of the page in two folders of one
// site each keep their own files.
const cachePrefix = 'vorndale:' + self.registration.scope + ':';
const cacheName = cachePrefix + version;
const files = ['./', 'index.html', 'vorndale-storage.js', 'vorndale-page.js', 'vorndale.js', 'vorndale.wasm', 'vorndale.data',
               'xterm/xterm.js', 'xterm/xterm.css', 'xterm/addon-fit.js', 'manifest.webmanifest', 'icon.svg',
               'icon-192.png', 'icon-512.png', 'apple-touch-icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => (name.startsWith(cachePrefix) || name.startsWith('vorndale-')) && name !== cacheName)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The page's own files from the cache (a settings address such as
// ?language=Deutsch is the same page); anything else from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(event.request, { ignoreSearch: true }))
                        .then((found) => found || fetch(event.request)));
});
