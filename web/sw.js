// The game offline: this worker keeps one build's files (the page, its script, wasm, data,
// manifest and icons) in a cache named after the build, and answers the page from it.
// The staging step (web/stage.py) writes the build's version and files below, so a new
// build is a new worker: it fetches the whole new set into a cache of its own, waits for
// the running page to say it has every file it needs (web/index.html, after its first
// frame), and only then takes over and drops the old cache. A page never mixes the two:
// it was answered from one cache, and every file but the page has its hash in its name.
'use strict';
const BUILD = null;
const CACHE = 'emberkeep-' + BUILD.version;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // All of them or the install fails. A hashed name never changes its bytes, so the
    // browser's own copy will do; the rest are asked of the server again.
    const hashed = /\.[0-9a-f]{10}\./;
    await cache.addAll(BUILD.files.map((f) => new Request(f, { cache: hashed.test(f) ? 'default' : 'no-cache' })));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('emberkeep-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page, under any address of the game (?arg=... too), is this build's page.
    const path = new URL(req.url).pathname, root = new URL(self.registration.scope).pathname;
    const page = req.mode === 'navigate' && (path === root || path === root + 'index.html');
    const hit = page ? await cache.match('index.html') : await cache.match(req, { ignoreSearch: true });
    return hit || fetch(req);
  })());
});
