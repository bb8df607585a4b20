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
const files = ['./', 'index.html', @SCRIPTS@, 'vorndale.js', 'vorndale.wasm', 'vorndale.data',
               'xterm/xterm.js', 'xterm/xterm.css', 'xterm/addon-fit.js', 'manifest.webmanifest', 'icon.svg',
               'icon-192.png', 'icon-512.png', 'apple-touch-icon.png'];

// The page registers this worker once the game runs, after it has fetched
// its files: asked again, the server answers "not modified" and the files
// come from the browser's cache, not a second download. A file the server
// changed since comes anew.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => (name.startsWith(cachePrefix) || name.startsWith('vorndale-')) && name !== cacheName)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The page's own files from the cache, opened once; anything else from the
// network. A settings address such as ?language=Deutsch is the same page.
let cache = null;
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  if (!cache) cache = caches.open(cacheName);
  event.respondWith(cache.then((opened) => opened.match(request, { ignoreSearch: request.mode === 'navigate' }))
                        .then((found) => found || fetch(request)));
});
