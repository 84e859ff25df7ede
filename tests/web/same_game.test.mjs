// The browser build plays the same game as the desktop one: the code player's whole game,
// from the main menu to the win menu, with one seed and one frame time, ends in the same
// state dump. Any difference in how the two builds compute (a miscompiled call, a library
// that rounds otherwise) shows here. Needs build/web/ and the desktop build of ./test.sh.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { forTest, sourceDir } from './browser.mjs';

const desktop = process.env.EK_DESKTOP_BINARY || path.join(sourceDir, 'build/dev/emberkeep');
const game = ['--headless', '--autoplay', '--seed', '5', '--dt', '0.0166667'];

test('the browser plays the same whole game as the desktop', { skip: !fs.existsSync(desktop) && `no ${desktop}` }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'emberkeep-same-game-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const dump = path.join(dir, 'state.json');
  const run = spawnSync(desktop, [...game, '--settings', path.join(dir, 'settings.json'), '--dump-state', dump],
    { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  assert.equal(run.status, 0, run.stderr);
  const want = JSON.parse(fs.readFileSync(dump, 'utf8'));
  assert.equal(want.scene, 'Boss');

  const browser = await forTest(t);
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  // As fast as the page goes, with a stored entry of its own.
  const q = new URLSearchParams({ loop: 'immediate' });
  for (const a of [...game, '--settings', 'emberkeep/same-game.json']) q.append('arg', a);
  await page.goto(`${browser.url}?${q}`);
  await page.waitForFunction(() => window.ek && (window.ek.exitCode !== null || window.ek.errors.length), null,
    { timeout: 120000 });
  assert.deepEqual(await page.evaluate(() => window.ek.errors), []);
  assert.equal(await page.evaluate(() => window.ek.exitCode), 0);
  const got = await page.evaluate(() => window.ek.state());
  assert.equal(got.frame, want.frame);
  assert.deepEqual(got, want);
});
