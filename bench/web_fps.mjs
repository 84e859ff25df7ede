// The wave level's frame rate in headless Chromium against the native build, measured in
// one run on one machine, and the time from page load to the first drawn frame.
//   node bench/web_fps.mjs            (needs build/web/ and build/release/emberkeep)
// Environment: EK_NATIVE (the native binary), EK_SECONDS (each browser measurement, 3).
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

async function browserFps(context, base, { args = [], loop }) {
  const page = await openGame(context, base, { args: [...level, ...args], loop });
  await page.waitForTimeout(1000);  // past start-up and the first soldiers
  const f0 = await page.evaluate(() => window.ek.frames());
  const t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const f1 = await page.evaluate(() => window.ek.frames());
  const fps = ((f1 - f0) * 1000) / (Date.now() - t0);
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

if (!fs.existsSync(native)) {
  console.error(`no ${native}: cmake --preset release && cmake --build --preset release`);
  process.exit(2);
}
const server = await serve();
const browser = await launch();
await asTest(browser.context);  // the level's --set comes through the address
try {
  const firsts = await firstFrames(browser.context, server.url, 5);
  const nat = nativeFps();
  const batch = await browserBatchFps(browser.context, server.url);
  const headless = await browserFps(browser.context, server.url, { args: ['--headless', '--dt', String(1 / 60)], loop: 'immediate' });
  const drawn = await browserFps(browser.context, server.url, { loop: 'immediate' });
  const play = await browserFps(browser.context, server.url, { loop: 'frame' });
  const nat2 = nativeFps();  // again, to see how steady the machine was
  const row = (name, fps) => console.log(`${name.padEnd(44)} ${fps.toFixed(0).padStart(7)} fps  ${(fps / nat).toFixed(3)} of native`);
  console.log(`first drawn frame after page load: median ${firsts[2].toFixed(0)} ms (of ${firsts.map((t) => t.toFixed(0)).join(', ')})`);
  row('native headless (no drawing)', nat);
  row('native headless, again', nat2);
  row(`browser headless, ${N} frames in one call`, batch);
  row('browser headless, a frame a loop turn', headless);
  row('browser drawn, flat out (loop=immediate)', drawn);
  row('browser drawn, animation frames (play)', play);
} finally {
  await browser.close();
  await server.close();
}
