// Buttons for thumbs, text for eyes, on a phone on its side (844 x 390 at 3 pixels a point,
// touch): in every screen of the game, each button a finger can press is at least 44 x 44
// page pixels, two that do different things stand at least 8 apart, the ones that end the
// level (Restart, Main menu) at least 24 from those that go on with it (Try again, Resume,
// Rise again); every line of text is at least 12 page pixels tall; and the line that names
// keys is not there, for a phone has none. What is measured is what the game showed in its
// last frame (ek.ui): the scene's buttons and lines and those of the engine's own screens.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { forTest, frames, openGame, sourceDir } from './browser.mjs';

const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const THUMB = 44, APART = 8, FAR_APART = 24, LETTERS = 12;
const ends = /\b(RestartGame|MainMenu)\b/;
const goesOn = /\b(TryAgain|resume|RiseBanked)\b|\/Rise$/;

// What the last frame showed, in page pixels.
async function shown(page) {
  const box = await page.locator('#canvas').boundingBox();
  const k = box.width / 1920;
  const inPage = ([x, y, w, h]) => ({ x: box.x + x * k, y: box.y + y * k, w: w * k, h: h * k });
  const ui = await page.evaluate(() => window.ek.ui());
  return {
    buttons: ui.buttons.map((b) => ({ ...b, at: inPage(b.box) })),
    texts: ui.texts.map((t) => ({ ...t, height: t.height * k })),
  };
}
// The space between two boxes: 0 where they touch or overlap.
function gap(a, b) {
  const dx = Math.max(b.x - (a.x + a.w), a.x - (b.x + b.w), 0);
  const dy = Math.max(b.y - (a.y + a.h), a.y - (b.y + b.h), 0);
  return Math.max(dx, dy);
}
async function tapButton(page, cdp, name) {
  const b = (await shown(page)).buttons.find((x) => x.name === name);
  assert.ok(b, `no button ${name} shown`);
  const x = b.at.x + b.at.w / 2, y = b.at.y + b.at.h / 2;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await frames(page, 2);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
const showing = (page, name, timeout = 60000) =>
  page.waitForFunction((n) => window.ek.ui().buttons.some((b) => b.name === n), name, { timeout, polling: 100 });

// A run the desktop build played, as the fragment of its link (a watched run's screen).
function sharedRun() {
  const desktop = process.env.EK_DESKTOP_BINARY || path.join(sourceDir, 'build/dev/emberkeep');
  if (!fs.existsSync(desktop)) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'emberkeep-thumbs-'));
  const run = spawnSync(desktop, ['--scene', 'Wave', '--seed', '1', '--frames', '600', '--headless', '--share', '--settings',
    path.join(dir, 's.json')], { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(run.status, 0, run.stderr);
  const link = run.stdout.trim().split('\n').pop();
  return link.slice(link.indexOf('#'));
}

// Each screen: how to open it and bring it up; `wants` is a button it must show.
const screens = [
  { name: 'the main menu', args: ['--seed', '1'], wants: 'Menu/Start' },
  { name: 'a level', args: ['--scene', 'Wave', '--seed', '1'], wants: 'Hud/PauseButton' },
  {
    name: 'the pause panel', args: ['--scene', 'Wave', '--seed', '1'], wants: 'Hud/PausePanel/Resume',
    go: (page, cdp) => tapButton(page, cdp, 'Hud/PauseButton'),
  },
  // One blow fells the knight: the first soldier to reach him brings the death panel.
  { name: 'the death panel', args: ['--scene', 'Wave', '--seed', '1', '--set', 'PlayerHealth=1.0'], wants: 'Hud/DeathPanel/TryAgain' },
  // The code player beats the boss, in frames of 0.05 s run in one go and not drawn (the
  // boxes are laid out all the same, and each line is as tall as its data asks).
  {
    name: 'the win menu', args: ['--scene', 'Boss', '--seed', '1', '--autoplay', '--dt', '0.05', '--headless'],
    wants: 'WinMenu/Panel/MainMenu',
    go: (page) => page.evaluate(() => window.ek.runFrames(400)),
  },
  { name: 'the practice yard', args: ['--scene', 'Practice', '--seed', '1'], wants: 'Yard/Back' },
  {
    name: 'the test ad', args: ['--seed', '1'], wants: 'Skip',
    go: async (page, cdp) => {
      await page.waitForFunction(() => window.ek.ui().buttons.some((b) => b.name === 'Ads/WatchAd' && b.usable));
      await tapButton(page, cdp, 'Ads/WatchAd');
    },
  },
  { name: 'a watched run', hash: sharedRun, wants: 'Pause' },
  { name: 'a link that cannot be played', hash: () => '#run=ab*cd', wants: 'Close' },
];

for (const s of screens) {
  test(`at 844 x 390 x 3, ${s.name}: buttons for thumbs and letters for eyes`, async (t) => {
    const hash = s.hash ? s.hash() : '';
    if (s.hash && !hash) return t.skip('no desktop build to share a run');
    const browser = await forTest(t, phone);
    const page = await openGame(browser.context, browser.url, { args: s.args || [], hash });
    const cdp = await browser.context.newCDPSession(page);
    await frames(page, 5);
    if (s.go) await s.go(page, cdp);
    await showing(page, s.wants);
    await frames(page, 2);
    const { buttons, texts } = await shown(page);

    for (const b of buttons) {
      assert.ok(b.at.w >= THUMB && b.at.h >= THUMB, `${b.name}: ${b.at.w.toFixed(1)} x ${b.at.h.toFixed(1)} page pixels`);
    }
    for (let i = 0; i < buttons.length; ++i) {
      for (let j = i + 1; j < buttons.length; ++j) {
        const [a, b] = [buttons[i], buttons[j]];
        if (a.does === b.does) continue;
        const far = (ends.test(a.does) && goesOn.test(b.does + ' ' + b.name)) ||
          (ends.test(b.does) && goesOn.test(a.does + ' ' + a.name));
        const least = far ? FAR_APART : APART;
        assert.ok(gap(a.at, b.at) >= least, `${a.name} and ${b.name}: ${gap(a.at, b.at).toFixed(1)} page pixels apart`);
      }
    }
    for (const x of texts) assert.ok(x.height >= LETTERS, `"${x.text}" (${x.name}): ${x.height.toFixed(1)} page pixels tall`);
    const keys = texts.filter((x) => /\/Keys$/.test(x.name)).map((x) => x.text);
    assert.deepEqual(keys, [], 'no line names keys on a phone');
  });
}

// A phone with a keyboard after all (one paired, a key pressed): the line comes back.
test('at 844 x 390 x 3 a key pressed brings the line that names keys', async (t) => {
  const browser = await forTest(t, phone);
  const page = await openGame(browser.context, browser.url, { args: ['--seed', '1'] });
  const keys = async () => (await shown(page)).texts.filter((x) => x.name === 'Menu/Keys').map((x) => x.text);
  await frames(page, 5);
  assert.deepEqual(await keys(), []);
  await page.keyboard.press('Shift');
  await frames(page, 2);
  assert.equal((await keys()).length, 1);
});
