// The start of the game in headless Chromium on a slow phone: 844 x 390 page pixels at 3
// pixels a point with touch, the CPU slowed 4 times, a 1.6 Mbit/s network with 150 ms of
// latency. A first visit (nothing cached), a repeat visit that the service worker answers
// from its cache, and a repeat visit that finds a new build on the server. Each says when
// the first frame was drawn, the longest task of the page up to it, and for the first 5 s
// after it how many frames the game ran and the longest wait between two of them (a page
// that held its frames, as for an update check, shows it there).
//   node bench/web_first_frame.mjs      (needs build/web/: ./play-web.sh --build-only)
import { buildOf, launch, serve, stage, twoBuilds } from '../tests/web/browser.mjs';

const slow = {
  offline: false,
  latency: 150,
  downloadThroughput: (1.6e6 / 8),
  uploadThroughput: (0.75e6 / 8),
};
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const WATCH_MS = 5000;

// Marks the time of every frame the game runs and every long task, from the page's start.
function watch() {
  window.ekBench = { frames: [], tasks: [] };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.ekBench.tasks.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
  let seen = 0;
  const look = () => {
    const n = window.ek && window.ek.firstFrameMs !== null ? window.ek.frames() : 0;
    if (n !== seen) window.ekBench.frames.push([performance.now(), n]);
    seen = n;
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function visit(context, url) {
  const page = await context.newPage();
  await page.addInitScript(watch);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', slow);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(url + '?loop=frame');
  await page.waitForFunction(() => window.ek && (window.ek.firstFrameMs !== null || window.ek.errors.length), null,
    { timeout: 120000 });
  const first = await page.evaluate(() => window.ek.firstFrameMs);
  await page.waitForTimeout(WATCH_MS + 500);
  const { frames, tasks } = await page.evaluate(() => window.ekBench);
  const shown = frames.filter(([t]) => t >= first && t <= first + WATCH_MS);
  let gap = 0;
  for (let i = 1; i < shown.length; ++i) gap = Math.max(gap, shown[i][0] - shown[i - 1][0]);
  const before = tasks.filter(([t]) => t < first).map(([, d]) => d);
  return { page, first, ran: shown.length ? shown[shown.length - 1][1] - shown[0][1] : 0, gap, task: Math.max(0, ...before) };
}

const say = (name, v) => console.log(`${name.padEnd(40)} first frame ${(v.first / 1000).toFixed(2)} s, longest task before it `
  + `${v.task.toFixed(0)} ms; in the next 5 s ${v.ran} frames, the longest wait between two ${v.gap.toFixed(0)} ms`);

// The build as served, and another one to put in its place.
const { site, other, remove } = twoBuilds();

const server = await serve(site);
const browser = await launch(phone);
try {
  const first = await visit(browser.context, server.url);
  // The worker installs after the first frame; wait until its cache holds the build.
  await first.page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 120000 });
  await first.page.close();
  const repeat = await visit(browser.context, server.url);
  await repeat.page.close();
  stage(other, site);
  const updated = await visit(browser.context, server.url);
  const found = await updated.page.evaluate(() => window.ek.update.found);
  say('first visit', first);
  say('repeat visit (the worker\'s cache)', repeat);
  say('repeat visit, a new build on the server', updated);
  console.log(`the new build ${found === buildOf(site).version ? 'was found' : 'was not found'} in those 5 s`);
} finally {
  await browser.close();
  await server.close();
  remove();
}
