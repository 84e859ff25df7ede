// A run shared as a link, in the browser: a whole game shared by the desktop build plays
// to the same end here; watching (the score the replay reaches, pause, speeds, the buttons
// the run pressed) and racing on a phone's screen (844 x 390 at 3 pixels a point, touch);
// Share this run on the death panel (the share sheet where there is one, else the
// clipboard); and links that cannot be played, said on the page. Needs build/web/ and the
// desktop build of ./test.sh, from the same sources.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import { events, forTest, frames, openGame, shoot, sourceDir, uiRect } from './browser.mjs';

const desktop = process.env.EK_DESKTOP_BINARY || path.join(sourceDir, 'build/dev/emberkeep');
const skip = !fs.existsSync(desktop) && `no ${desktop}`;
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 };

// A run played by the desktop build: its link's fragment ("#run=...") and its end.
function desktopRun(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'emberkeep-share-'));
  const dump = path.join(dir, 'state.json');
  const run = spawnSync(desktop, [...args, '--headless', '--share', '--settings', path.join(dir, 's.json'), '--dump-state', dump],
    { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
  assert.equal(run.status, 0, run.stderr);
  const link = run.stdout.trim().split('\n').pop();
  const end = JSON.parse(fs.readFileSync(dump, 'utf8'));
  fs.rmSync(dir, { recursive: true, force: true });
  return { hash: link.slice(link.indexOf('#')), end };
}
const wholeGame = skip ? null : desktopRun(['--autoplay', '--seed', '5', '--dt', '0.0166667']);

const shared = (page) => page.evaluate(() => window.ek.shared());
// A canvas point on the page, for a finger.
async function onPage(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + (x * box.width) / 1920, y: box.y + (y * box.height) / 1080 };
}
// A finger's tap; then the page is waited on until `until` holds (a function of the page).
async function tap(page, cdp, x, y, until = null) {
  const p = await onPage(page, x, y);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
  await frames(page, 2);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  if (until) await page.waitForFunction(until, null, { timeout: 10000 });
  else await frames(page, 2);
}
// The watched run's buttons, as the game lays them out: between the touch buttons.
const watchButtons = { pause: 635, x1: 779, x2: 895, x4: 1011, race: 1220, y: 930 };
const storedKeys = (page) => page.evaluate(() => Object.keys(localStorage));
// Errors of the page, and the engine's error lines (its stderr, which reaches the console as warnings).
const errorLines = (page) =>
  page.lines.filter((l) => l.type === 'error' || l.type === 'pageerror' || l.text.startsWith('error: ')).map((l) => l.text);

test('a whole game shared by the desktop plays to the same end in the browser', { skip }, async (t) => {
  const browser = await forTest(t, undefined, { tested: false });
  // Headless, as fast as the page goes: the run's frames one after another.
  const page = await openGame(browser.context, browser.url, { args: ['--headless'], loop: 'immediate', hash: wholeGame.hash });
  await page.waitForFunction(() => window.ek.exitCode !== null, null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.ek.exitCode), 0);
  const got = await page.evaluate(() => window.ek.state());
  assert.equal(got.scene, 'Boss');
  assert.deepEqual(got, wholeGame.end);
  assert.deepEqual(await storedKeys(page), [], 'a page opened from a link writes none of the player\'s settings');
});

test('watching a run on a phone: its verified score, pause, speeds and the buttons it pressed', { skip }, async (t) => {
  const browser = await forTest(t, phone, { tested: false });
  const page = await openGame(browser.context, browser.url, { args: ['--dump-events', '/dev/stdout'], hash: wholeGame.hash });
  const cdp = await browser.context.newCDPSession(page);
  assert.deepEqual((await shared(page)).mode, 'watch');
  await page.waitForFunction(() => window.ek.scene() === 'Wave', null, { timeout: 30000 });
  await tap(page, cdp, watchButtons.x4, watchButtons.y, () => window.ek.shared().speed === 4);
  await page.waitForFunction(() => window.ek.shared().score > 0, null, { timeout: 60000 });
  await shoot(page, 'watch.png');
  // The run's own fingers press the HUD's buttons, which show it; the watcher's touch did not.
  const pressed = new Set(events(page).filter((e) => e.event === 'button' && e.kind === 'press').map((e) => e.name));
  assert.ok(pressed.has('Start') && pressed.has('Attack'), [...pressed].join(' '));
  await tap(page, cdp, watchButtons.pause, watchButtons.y, () => window.ek.shared().paused);
  const still = await shared(page);
  assert.equal(still.paused, true);
  const at = await page.evaluate(() => window.ek.frames());
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.ek.frames()), at, 'paused, the run stands still');
  assert.equal((await shared(page)).score, still.score);
  // Paused, a speed plays again: the touch goes down and up in frames the run does not step.
  const p = await onPage(page, watchButtons.x1, watchButtons.y);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForFunction(() => !window.ek.shared().paused, null, { timeout: 10000 });
  assert.equal((await shared(page)).speed, 1);
  // Race this run: the same page plays it again beside the player, its world made anew.
  await tap(page, cdp, watchButtons.race, watchButtons.y, () => window.ek.shared().mode === 'race');
  await page.waitForFunction(() => !window.ek.shared().catching_up, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.ek.scene()), 'Wave');
  await frames(page, 10);
  assert.deepEqual(errorLines(page), []);
  assert.deepEqual(await storedKeys(page), []);
});

test('racing a run on a phone: the ghost beside the player, both scores, its world its own', { skip }, async (t) => {
  const browser = await forTest(t, phone, { tested: false });
  const page = await openGame(browser.context, browser.url, { hash: wholeGame.hash.replace('#run=', '#race=') });
  const cdp = await browser.context.newCDPSession(page);
  // The run brings both worlds out of the menu; the player takes over at the level.
  await page.waitForFunction(() => !window.ek.shared().catching_up, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.ek.scene()), 'Wave');
  const knight = (s) => s.objects.find((o) => o.name === 'Knight' && o.tag === 'Player');
  const before = await page.evaluate(() => window.ek.state());
  // In lockstep: the ghost's game time is the player's, less what is short of its next frame.
  const lockstep = (s) => assert.ok(s.time - s.ghost.time >= 0 && s.time - s.ghost.time < 0.02, `${s.time} ${s.ghost.time}`);
  lockstep(before);
  // The player walks right with a finger on Right; the ghost goes its own way.
  const r = uiRect('templates/Hud.json', ['Hud', 'Touch', 'Right']);
  const right = await onPage(page, r.x + r.w / 2, r.y + r.h / 2);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: right.x, y: right.y, id: 1 }] });
  await frames(page, 40);
  await shoot(page, 'race.png');
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const after = await page.evaluate(() => window.ek.state());
  assert.ok(knight(after).position[0] > knight(before).position[0] + 0.5, 'the player walked');
  lockstep(after);
  assert.ok(after.ghost.frame > before.ghost.frame);
  const s = await shared(page);
  assert.equal(s.mode, 'race');
  assert.equal(typeof s.ghost_score, 'number');
  assert.deepEqual(await storedKeys(page), []);
});

test('Share this run on the death panel: the share sheet where there is one, else the clipboard', { skip }, async (t) => {
  for (const sheet of [false, true]) {
    await t.test(sheet ? 'a share sheet' : 'the clipboard', async (tt) => {
      const browser = await forTest(tt, phone);
      await browser.context.grantPermissions(['clipboard-read', 'clipboard-write']);
      if (sheet) await browser.context.addInitScript(() => { navigator.share = async (data) => { window.sharedWith = data; }; });
      // A knight with almost no health, left standing, falls at the first blow.
      const page = await openGame(browser.context, browser.url, {
        args: ['--scene', 'Wave', '--seed', '3', '--set', 'PlayerHealth=5.0'] });
      const cdp = await browser.context.newCDPSession(page);
      await page.waitForFunction(() => window.ek.state().objects.find((o) => o.path === 'Hud/DeathPanel').active_self,
        null, { timeout: 30000 });
      const share = uiRect('templates/Hud.json', ['Hud', 'DeathPanel', 'Share']);
      await tap(page, cdp, share.x + share.w / 2, share.y + share.h / 2, () => window.ek.lastLink);
      await frames(page, 2);
      const link = await page.evaluate(() => window.ek.lastLink);
      assert.ok(link.startsWith(browser.url + '#run='), link);
      if (sheet) assert.equal((await page.evaluate(() => window.sharedWith)).url, link);
      else assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
      await shoot(page, sheet ? 'shared.png' : 'copied.png');
      // The link plays the run it was made of.
      const watcher = await browser.context.newPage();
      await openGame(browser.context, browser.url, { page: watcher, hash: link.slice(link.indexOf('#')) });
      assert.equal((await shared(watcher)).mode, 'watch');
      await watcher.close();
    });
  }
});

// The link's layers, broken in turn; and a run of another build's.
function otherBuild(hash) {
  const packed = zlib.inflateSync(Buffer.from(hash.slice('#run='.length), 'base64url'));
  const at = 4;  // "EKR", the version, then the build's length and its characters
  packed.fill('0'.charCodeAt(0), at + 1, at + 1 + packed[at]);
  return '#run=' + zlib.deflateSync(packed).toString('base64url');
}

test('a link that cannot be played says why on the page, and another build offers the level anew', { skip }, async (t) => {
  const level = desktopRun(['--scene', 'Wave', '--seed', '2', '--frames', '120']);
  const bomb = zlib.deflateSync(Buffer.alloc((1 << 20) + 1)).toString('base64url');
  const cases = [
    ['#run=ab*cd', /the link's text: character 3 is not base64url/],
    ['#run=' + 'A'.repeat(65537), /65537 characters long, more than 65536/],
    ['#run=' + Buffer.from('not deflated').toString('base64url'), /the link's data: it does not unpack/],
    ['#run=' + bomb, /the link's data: it unpacks to more than 1048576 bytes/],
    ['#run=' + zlib.deflateSync(Buffer.from('EKR\x01\x00')).toString('base64url'), /the run: build: empty/],
    [otherBuild(level.hash), /another build of the game \(000000000000;/],
  ];
  const browser = await forTest(t, phone, { tested: false });
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  for (const [i, [hash, says]] of cases.entries()) {
    // Another address each time: a fragment alone would not load the page again.
    await openGame(browser.context, browser.url, { page, hash, query: { case: String(i) } });
    const s = await shared(page);
    assert.equal(s.mode, 'fault');
    assert.equal(s.panel, true);
    assert.match(s.fault, says);
  }
  await shoot(page, 'other-build.png');
  // Played anew: the run's level and seed, no replay.
  await tap(page, cdp, 500 + 260, 700 + 55);
  await page.waitForFunction(() => window.ek.shared() && window.ek.shared().mode === 'play', null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.ek.scene()), 'Wave');
  assert.deepEqual(await storedKeys(page), []);
});
