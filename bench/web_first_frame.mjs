// The time to the first drawn frame in headless Chromium on a slow phone: 844 x 390 page
// pixels at 3 pixels a point, the CPU slowed 4 times, a 1.6 Mbit/s network with 150 ms of
// latency. A first visit (nothing cached), then a repeat visit that the service worker
// answers from its cache.
//   node bench/web_first_frame.mjs      (needs build/web/site/: ./play-web.sh --build-only)
import { launch, serve } from '../tests/web/browser.mjs';

const slow = {
  offline: false,
  latency: 150,
  downloadThroughput: (1.6e6 / 8),
  uploadThroughput: (0.75e6 / 8),
};

async function visit(context, url) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', slow);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(url + '?loop=frame');
  await page.waitForFunction(() => window.ek && (window.ek.firstFrameMs !== null || window.ek.errors.length), null,
    { timeout: 120000 });
  const ms = await page.evaluate(() => window.ek.firstFrameMs);
  return { page, ms };
}

const server = await serve();
const browser = await launch({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 });
try {
  const first = await visit(browser.context, server.url);
  // The worker installs after the first frame; wait until its cache holds the build.
  await first.page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 120000 });
  await first.page.close();
  const repeat = await visit(browser.context, server.url);
  console.log(`first frame, first visit:  ${(first.ms / 1000).toFixed(2)} s`);
  console.log(`first frame, repeat visit: ${(repeat.ms / 1000).toFixed(2)} s (from the service worker's cache)`);
} finally {
  await browser.close();
  await server.close();
}
