// The game as an installed app: the server sends the compressed copies with the right
// headers, the manifest's icons load, a reload with no network starts the game from the
// service worker's cache, and a new build replaces the cached one whole. Needs
// build/web/site/ and build/web-icons/ (./play-web.sh --build-only).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';

import { asTest, buildOf, forTest, launch, openGame, serve, shots, stage, twoBuilds, webDir } from './browser.mjs';

const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 };


// Waits until a worker controls the page and its cache, the only one, is this build's.
async function installed(page, version) {
  let seen;
  for (let i = 0; i < 200; ++i) {
    seen = await page.evaluate(async () => [!!navigator.serviceWorker.controller, ...(await caches.keys())]);
    if (seen.length === 2 && seen[0] && seen[1] === 'emberkeep-' + version) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`not installed: ${version} wanted, controlled and caches: ${seen.join(' ')}`);
}

// The hashed files the page has loaded.
const loaded = (page) => page.evaluate(() => performance.getEntriesByType('resource')
  .map((e) => new URL(e.name).pathname.slice(1)).filter((n) => /\.[0-9a-f]{10}\./.test(n)));

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res));
    }).on('error', reject);
  });
}

test('the server sends the compressed copy a browser takes, typed, and lets it keep the hashed names', async (t) => {
  const server = await serve();
  t.after(() => server.close());
  const wasm = buildOf(webDir).files.find((f) => f.endsWith('.wasm'));
  const cases = [
    { file: wasm, accept: 'gzip, deflate, br', encoding: 'br', type: 'application/wasm', cache: /immutable/ },
    { file: wasm, accept: 'gzip', encoding: 'gzip', type: 'application/wasm', cache: /immutable/ },
    { file: wasm, accept: '', encoding: undefined, type: 'application/wasm', cache: /immutable/ },
    { file: 'manifest.webmanifest', accept: 'br', encoding: 'br', type: 'application/manifest+json', cache: /^no-cache$/ },
    { file: '', accept: 'gzip', encoding: 'gzip', type: 'text/html; charset=utf-8', cache: /^no-cache$/ },
    { file: 'sw.js', accept: 'br', encoding: 'br', type: 'text/javascript; charset=utf-8', cache: /^no-cache$/ },
  ];
  for (const c of cases) {
    const res = await get(server.url + c.file, { 'Accept-Encoding': c.accept });
    const what = `${c.file || '/'} for "${c.accept}"`;
    assert.equal(res.statusCode, 200, what);
    assert.equal(res.headers['content-encoding'], c.encoding, what);
    assert.equal(res.headers['content-type'], c.type, what);
    assert.match(res.headers['cache-control'], c.cache, what);
    const sent = path.join(webDir, (c.file || 'index.html') + ({ br: '.br', gzip: '.gz' }[c.encoding] || ''));
    assert.equal(Number(res.headers['content-length']), fs.statSync(sent).size, what);
  }
  for (const bad of [wasm + '.br', 'nothing.js', '../../CMakeLists.txt']) {
    assert.equal((await get(server.url + bad)).statusCode, 404, bad);
  }
});

test('the manifest installs the game full screen and sideways, and its icons load', async (t) => {
  const browser = await forTest(t);
  const page = await openGame(browser.context, browser.url);
  const manifest = await page.evaluate(async () => {
    const href = document.querySelector('link[rel=manifest]').href;
    const m = await (await fetch(href)).json();
    for (const icon of m.icons) {
      const img = new Image();
      img.src = new URL(icon.src, href).href;
      await img.decode();
      icon.loaded = `${img.naturalWidth}x${img.naturalHeight}`;
    }
    return m;
  });
  assert.equal(manifest.name, 'Emberkeep');
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'landscape');
  for (const icon of manifest.icons) assert.equal(icon.loaded, icon.sizes, icon.src);
  const kinds = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).sort();
  assert.deepEqual(kinds, ['192x192 any', '512x512 any', '512x512 maskable']);
});

test('after a first load the game starts with no network', async (t) => {
  const browser = await forTest(t, phone);
  const page = await openGame(browser.context, browser.url);
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, 'installed.png') });
  await installed(page, buildOf(webDir).version);

  await browser.context.setOffline(true);
  await openGame(browser.context, browser.url, { page });
  assert.equal(await page.evaluate(() => window.ek.scene()), 'Mainmenu');
  assert.equal(await page.evaluate(() => fetch('not-cached').then(() => 'answered', () => 'offline')), 'offline');
  await page.screenshot({ path: path.join(shots, 'offline.png') });
  console.log(`# screenshots: ${shots}/installed.png, ${shots}/offline.png`);
});

// The page looks for a new build after its first frame while the game plays on, and the
// browser installs it beside the old one while the game is paused (its frames then draw
// nothing and the page is idle). The reload that finds it is still the old build's, whole;
// the next start is the new one's.
test('at 844 x 390 x 3 a new build is found without stopping the game and replaces the cached one whole', async (t) => {
  const { site, other, remove } = twoBuilds();
  const server = await serve(site);
  const browser = await launch({ ...phone, isMobile: true, hasTouch: true });
  await asTest(browser.context);
  t.after(async () => {
    await browser.close();
    await server.close();
    remove();
  });
  const play = { args: ['--scene', 'Wave', '--seed', '1'], loop: 'frame' };

  const A = buildOf(site);
  const page = await openGame(browser.context, server.url, play);
  await installed(page, A.version);
  stage(other, site);
  const B = buildOf(site);
  assert.notEqual(A.version, B.version);
  assert.notDeepEqual(A.files.filter((f) => f.endsWith('.js')), B.files.filter((f) => f.endsWith('.js')));

  // The first reload is still A's, whole; it finds B with its frames running.
  await openGame(browser.context, server.url, { ...play, page });
  await page.waitForFunction(() => window.ek.update.checked, null, { timeout: 20000 });
  const update = await page.evaluate(() => window.ek.update);
  assert.equal(update.found, B.version);
  assert.ok(update.at[1] > update.at[0], `frames ran while the page asked: ${update.at.join(' to ')}`);
  const first = await loaded(page);
  assert.ok(first.length >= 3 && first.every((f) => A.files.includes(f)), first.join(' '));

  // Paused, the game leaves the page idle: B installs beside A and takes over.
  await page.keyboard.press('Escape');
  await installed(page, B.version);
  await openGame(browser.context, server.url, { ...play, page });
  const second = await loaded(page);
  assert.ok(second.length >= 3 && second.every((f) => B.files.includes(f)), second.join(' '));
  const cachedFiles = await page.evaluate(async (v) => {
    const cache = await caches.open('emberkeep-' + v);
    return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
  }, B.version);
  assert.deepEqual(cachedFiles, [...B.files].sort());
});
