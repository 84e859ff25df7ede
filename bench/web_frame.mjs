// The game's frame in the page, in ms: the wave level's first frames (headless, 1/60 s
// each, the knight unfallen so the soldiers and arrows keep coming) run in one go from the
// page, the CPU slowed 4 times as a phone's: the simulation's own cost in WebAssembly,
// without the loop's hand-back to the browser. For comparing two builds of the same game
// (-O3 against -Os): EK_WEB_DIR picks the served folder (build/web/site by default).
//   node bench/web_frame.mjs   ->  web frame_ms=<median of three> frames=<n>
import { launch, openGame, serve, webDir } from '../tests/web/browser.mjs';

const frames = 3000;
const level = ['--scene', 'Wave', '--seed', '1', '--set', 'PlayerHealth=100000.0', '--headless', '--dt', String(1 / 60)];

const server = await serve(webDir);
const browser = await launch({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 });
try {
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const page = await openGame(browser.context, server.url, { args: level, loop: 'timeout' });
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const ms = await page.evaluate((n) => {
      const t0 = performance.now();
      return window.ek.runFrames(n) === n ? performance.now() - t0 : -1;
    }, frames);
    if (ms < 0) throw new Error('web_frame: the page ran fewer frames than asked');
    runs.push(ms / frames);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  }
  runs.sort((a, b) => a - b);
  console.log(`web frame_ms=${runs[1].toFixed(4)} frames=${frames}`);
} finally {
  await browser.close();
  await server.close();
}
