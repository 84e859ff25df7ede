// The game's frame rate in headless Chromium, measured in one run on one machine:
//  1. the wave level on a 1280 x 720 page with no GPU process (--disable-gpu: Chromium
//     paints in its main process), against the native build: the simulation's own cost
//     and what the page's loop adds, and the time from page load to the first drawn frame;
//  2. a phone: 844 x 390 page pixels at 3 pixels each (a canvas of 2079 x 1170), touch,
//     through the 4th wave's arrows and over the death panel, with Chromium's GPU process
//     on software GL (SwiftShader: it pays for every pixel drawn, as a phone's GPU does),
//     then with the CPU slowed 4 times as well, and with no GPU process beside them; each
//     row says the pixels a picture blended and wrote (ek.drawing()).
// For a weak phone's GPU, pin the browser to two cores: taskset -c 0,1 node bench/web_fps.mjs
//   node bench/web_fps.mjs            (needs build/web/ and build/release/emberkeep)
// Environment: EK_NATIVE (the native binary), EK_SECONDS (each browser measurement, 3),
// EK_PHONE=0 leaves the phone out.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { asTest, launch, openGame, serve, sourceDir } from '../tests/web/browser.mjs';

const native = process.env.EK_NATIVE || path.join(sourceDir, 'build/release/emberkeep');
const seconds = Number(process.env.EK_SECONDS || 3);
// The knight cannot fall, so the level keeps its soldiers and arrows coming throughout.
const level = ['--scene', 'Wave', '--seed', '1', '--set', 'PlayerHealth=100000.0'];

// The knight's health is stored whenever he is hit: the settings file goes to memory
// (/dev/shm) where there is one, or its fsyncs would be what is measured.
const scratch = fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir();
function nativeSeconds(frames) {
  const dir = fs.mkdtempSync(path.join(scratch, 'emberkeep-bench-'));
  const t0 = process.hrtime.bigint();
  execFileSync(native, [...level, '--headless', '--frames', String(frames), '--settings', path.join(dir, 's.json')],
    { stdio: 'ignore', env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.rmSync(dir, { recursive: true, force: true });
  return s;
}
// The level's first N frames, less a run of one frame (start-up); the median of three.
const N = 200000;  // over half a second natively
function nativeFps() {
  const runs = [0, 1, 2].map(() => N / (nativeSeconds(N) - nativeSeconds(1)));
  return runs.sort((a, b) => a - b)[1];
}

// Frames a second the page runs over `seconds`.
async function countFrames(page) {
  const f0 = await page.evaluate(() => window.ek.frames());
  const t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const f1 = await page.evaluate(() => window.ek.frames());
  return ((f1 - f0) * 1000) / (Date.now() - t0);
}

async function browserFps(context, base, { args = [], loop }) {
  const page = await openGame(context, base, { args: [...level, ...args], loop });
  await page.waitForTimeout(1000);  // past start-up and the first soldiers
  const fps = await countFrames(page);
  await page.evaluate(() => localStorage.clear());
  return fps;
}

// The same frames as the native run (headless, the same frame time, from the first),
// called in one go from the page: the simulation's own cost, without the loop's
// hand-back to the browser in every frame.
async function browserBatchFps(context, base) {
  const page = await openGame(context, base, { args: [...level, '--headless', '--dt', String(1 / 60)], loop: 'timeout' });
  const ms = await page.evaluate((n) => {
    const t0 = performance.now();
    return window.ek.runFrames(n) === n ? performance.now() - t0 : -1;
  }, N - 1);
  await page.evaluate(() => localStorage.clear());
  return ((N - 1) * 1000) / ms;
}

async function firstFrames(context, base, n) {
  const times = [];
  for (let i = 0; i < n; ++i) {
    const page = await openGame(context, base, { loop: 'frame' });
    times.push(await page.evaluate(() => window.ek.firstFrameMs));
    await page.evaluate(() => localStorage.clear());
  }
  return times.sort((a, b) => a - b);
}

// --- the phone ---

const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function waitFor(page, what, test) {
  const until = Date.now() + 120000;
  while (!test(await page.evaluate(() => window.ek.state()))) {
    if (Date.now() > until) throw new Error(`web_fps: no ${what} within two minutes`);
    await page.waitForTimeout(500);
  }
}
const spawner = (s) => s.objects.find((o) => o.path === 'Spawner').behaviours.find((b) => b.type === 'ActiveAgent');
const shown = (path) => (s) => !!s.objects.find((o) => o.path === path && o.active);

// Frames a second at the display's pace and what a picture costs, then the same with the
// CPU slowed 4 times.
async function phoneRows(page, name, out) {
  const cdp = await page.context().newCDPSession(page);
  for (const rate of [1, 4]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.waitForTimeout(500);
    const fps = await countFrames(page);
    const d = await page.evaluate(() => (window.ek.drawing ? window.ek.drawing() : null));  // none in an older build
    out.push({ name: `${name}${rate > 1 ? ', CPU slowed 4 times' : ''}`, fps, d });
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
}

async function phoneFps(base, gpu) {
  const browser = await launch(phone, { gpu });
  await asTest(browser.context);
  const rows = [];
  try {
    // The code player fights on through the waves; the knight cannot fall.
    const wave = await openGame(browser.context, base, { loop: 'frame', args: [...level, '--autoplay'] });
    await waitFor(wave, 'fourth wave', (s) => spawner(s).fields.currentWave >= 3);
    await phoneRows(wave, '4th wave', rows);
    await wave.evaluate(() => localStorage.clear());
    // The knight falls to the first soldier that reaches him.
    const death = await openGame(browser.context, base, { loop: 'frame', args: ['--scene', 'Wave', '--seed', '1', '--set', 'PlayerHealth=1.0'] });
    await waitFor(death, 'death panel', shown('Hud/DeathPanel'));
    await phoneRows(death, 'death panel', rows);
    await death.evaluate(() => localStorage.clear());
  } finally {
    await browser.close();
  }
  return rows;
}

if (!fs.existsSync(native)) {
  console.error(`no ${native}: cmake --preset release && cmake --build --preset release`);
  process.exit(2);
}
const server = await serve();
try {
  const browser = await launch();  // 1280 x 720, no GPU process
  await asTest(browser.context);  // the level's --set comes through the address
  try {
    const firsts = await firstFrames(browser.context, server.url, 5);
    const nat = nativeFps();
    const batch = await browserBatchFps(browser.context, server.url);
    const headless = await browserFps(browser.context, server.url, { args: ['--headless', '--dt', String(1 / 60)], loop: 'immediate' });
    const drawn = await browserFps(browser.context, server.url, { loop: 'immediate' });
    const play = await browserFps(browser.context, server.url, { loop: 'frame' });
    const nat2 = nativeFps();  // again, to see how steady the machine was
    const row = (name, fps) => console.log(`${name.padEnd(52)} ${fps.toFixed(0).padStart(7)} fps  ${(fps / nat).toFixed(3)} of native`);
    console.log('1280 x 720, no GPU process (--disable-gpu):');
    console.log(`first drawn frame after page load: median ${firsts[2].toFixed(0)} ms (of ${firsts.map((t) => t.toFixed(0)).join(', ')})`);
    row('native headless (no drawing)', nat);
    row('native headless, again', nat2);
    row(`browser headless, ${N} frames in one call`, batch);
    row('browser headless, a frame a loop turn', headless);
    row('browser drawn, flat out (loop=immediate)', drawn);
    row('browser drawn, animation frames (play)', play);
  } finally {
    await browser.close();
  }
  if (process.env.EK_PHONE !== '0') {
    const mpx = (n) => (n / 1e6).toFixed(2).padStart(5);
    for (const [gpu, what] of [['software', 'GPU process on software GL (SwiftShader)'], ['none', 'no GPU process (--disable-gpu)']]) {
      console.log(`\n844 x 390 at 3 pixels a point, touch, animation frames, ${what}:`);
      for (const r of await phoneFps(server.url, gpu)) {
        const cost = r.d ? `   ${mpx(r.d.blended)} Mpx blended, ${mpx(r.d.opaque)} written over, picture ` +
          `${r.d.picture.join(' x ')} on ${r.d.output.join(' x ')}` : '';
        console.log(`${r.name.padEnd(36)} ${r.fps.toFixed(1).padStart(5)} fps${cost}`);
      }
    }
  }
} finally {
  await server.close();
}
