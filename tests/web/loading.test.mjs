// The loading bar on a phone's slow network (844 x 390 at 3 pixels a point, touch): it
// moves with the bytes that have come over the network, never ahead of them, and it is
// full only when the game draws its first frame; and nothing is downloaded before the
// loading screen is painted.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { forTest, webDir } from './browser.mjs';

const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const game = /\/game\.[0-9a-f]{10}\.(wasm|data|js)$/;

test('at 844 x 390 x 3 on a slow network the loading screen is painted first and its bar shows what has come in', async (t) => {
  const browser = await forTest(t, phone);
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 20, downloadThroughput: 400e3, uploadThroughput: 400e3 });
  // The bytes of the game's files over the wire so far, and what they come to in all: the
  // staged copy the server sends for each (its encoding).
  const urls = new Map();
  let sent = 0, total = 0;
  cdp.on('Network.responseReceived', ({ requestId, response }) => {
    // Each file once: the service worker fetches them again after the first frame.
    if (!game.test(response.url) || [...urls.values()].includes(response.url)) return;
    urls.set(requestId, response.url);
    const name = path.basename(new URL(response.url).pathname);
    const encoding = response.headers['content-encoding'] || response.headers['Content-Encoding'];
    total += fs.statSync(path.join(webDir, name + ({ br: '.br', gzip: '.gz' }[encoding] || ''))).size;
  });
  cdp.on('Network.dataReceived', ({ requestId, encodedDataLength }) => {
    if (urls.has(requestId)) sent += encodedDataLength;
  });

  const samples = [];
  const done = page.goto(browser.url).then(() => page.waitForFunction(() => window.ek && window.ek.firstFrameMs !== null,
    null, { timeout: 60000 }));
  let over = false;
  done.finally(() => { over = true; });
  while (!over) {
    // The bar as drawn: its fill's width, in parts of a hundred.
    const shown = await page.evaluate(() => {
      const fill = document.querySelector('#loading .fill');
      return fill && fill.style.width ? parseFloat(fill.style.width) : undefined;
    }).catch(() => undefined);
    if (shown !== undefined && urls.size === 3) samples.push({ shown, came: sent / total });
    await new Promise((r) => setTimeout(r, 30));
  }
  await done;

  const downloading = samples.filter((s) => s.came < 1);
  assert.ok(downloading.length >= 10, `${downloading.length} looks at the bar while the files came`);
  for (const s of downloading) {
    // The download is the bar's first four fifths.
    assert.ok(s.shown <= 80 * s.came + 5, `the bar at ${s.shown} % with ${(s.came * 100).toFixed(0)} % of the bytes in`);
  }
  const seen = new Set(downloading.map((s) => s.shown));
  assert.ok(seen.size >= 5, `the bar moved through ${[...seen].join(', ')} %`);
  assert.ok(samples.every((s) => s.shown < 100), 'full only at the first frame');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display), 'none');

  // The loading screen's paint, then the first of the game's files asked for.
  const { painted, asked } = await page.evaluate(() => new Promise((done) => {
    new PerformanceObserver((list) => done({
      painted: list.getEntries()[0].startTime,
      asked: Math.min(...performance.getEntriesByType('resource').filter((r) => /\/game\./.test(r.name)).map((r) => r.startTime)),
    })).observe({ type: 'largest-contentful-paint', buffered: true });
  }));
  assert.ok(asked > painted, `the loading screen painted at ${painted} ms, the game asked for at ${asked} ms`);
});
