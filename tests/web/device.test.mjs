// The page is polite to the device: hidden, it pauses the level as the pause button would
// and it stays paused when shown again until the player resumes; the screen is kept on
// only while a level is played; on a phone with a notch and a home bar (given as
// ?insets=, which stands in for env(safe-area-inset-*)) the HUD's buttons sit inside.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { events, forTest, frames, openGame, shoot, sourceDir } from './browser.mjs';


// A UI element's rectangle on the 1920 x 1080 canvas from the HUD's data (no insets).
function hudRect(names) {
  let objects = [JSON.parse(fs.readFileSync(path.join(sourceDir, 'data/templates/Hud.json'), 'utf8'))];
  let rect = { x: 0, y: 0, w: 1920, h: 1080 };
  for (const name of names) {
    const o = objects.find((c) => c.name === name);
    const r = o.components.find((c) => c.type === 'UiRect');
    const [ax, ay] = r.anchor, [px, py] = r.pivot, [x, y] = r.position || [0, 0], [w, h] = r.size;
    rect = { x: rect.x + ax * rect.w + x - px * w, y: rect.y + ay * rect.h + y - py * h, w, h };
    objects = o.children || [];
  }
  return rect;
}



// Headless Chromium never hides its page: the test says it is hidden (or shown) the way
// the browser would, through document.hidden and a visibilitychange event.
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

const paused = async (page) => {
  const s = await page.evaluate(() => window.ek.state());
  return s.objects.find((o) => o.path === 'Hud/PausePanel').active_self;
};
const wantsAwake = (page) => page.evaluate(() => !!(Module.ekWake && Module.ekWake.want));

test('a hidden page pauses the level and it stays paused until the player resumes', async (t) => {
  const browser = await forTest(t);
  const page = await openGame(browser.context, browser.url, { args: ['--scene', 'Wave', '--seed', '1'] });
  await frames(page, 5);
  assert.equal(await paused(page), false);
  assert.equal(await wantsAwake(page), true, 'a level being played keeps the screen on');

  await setHidden(page, true);
  assert.equal(await wantsAwake(page), false, 'a hidden page lets the screen sleep at once');
  await frames(page, 3);
  assert.equal(await paused(page), true);
  await setHidden(page, false);
  await frames(page, 30);
  assert.equal(await paused(page), true, 'shown again, the game waits for the player');
  assert.equal(await wantsAwake(page), false);
  await shoot(page, 'hidden-pause.png');

  const resume = hudRect(['Hud', 'PausePanel', 'Resume']);
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.click(box.x + ((resume.x + resume.w / 2) * box.width) / 1920,
    box.y + ((resume.y + resume.h / 2) * box.height) / 1080);
  await frames(page, 3);
  assert.equal(await paused(page), false);
  assert.equal(await wantsAwake(page), true);
});

// Browsers start no sound before the player's first tap or key: until then the page makes
// no audio and the game opens no sound device; the first tap makes both, and it plays.
test('the sound opens at the first tap, not before', async (t) => {
  const browser = await forTest(t, { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await openGame(browser.context, browser.url, { args: ['--seed', '1'] });  // the menu and its tune
  const sound = () => page.evaluate(() => {
    const sdl = window.Module.SDL2 || {};
    return { context: sdl.audioContext ? sdl.audioContext.state : null, device: !!(sdl.audio && sdl.audio.scriptProcessorNode) };
  });
  await frames(page, 30);
  assert.deepEqual(await sound(), { context: null, device: false });
  const cdp = await browser.context.newCDPSession(page);
  // A tap on the sky, away from every button.
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 60, y: 20, id: 1 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await frames(page, 3);
  assert.deepEqual(await sound(), { context: 'running', device: true });
});

// A phone turned upright mid-level: the notice covers the game and the level stands
// still under it, paused; a tap or a key meant for the game behind reaches nothing; turned
// back, the level waits for Resume.
test('at 844 x 390 x 3 a phone turned upright pauses the level under a notice that takes every tap', async (t) => {
  const landscape = { width: 844, height: 390 };
  const browser = await forTest(t, { viewport: landscape, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await openGame(browser.context, browser.url, {
    args: ['--scene', 'Wave', '--seed', '1', '--dump-events', '/dev/stdout'],
  });
  const cdp = await browser.context.newCDPSession(page);
  const tap = (x, y) => cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] })
    .then(() => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }));
  const presses = (since) => events(page).slice(since).filter((e) => e.event === 'button' && e.kind === 'press').map((e) => e.name);
  const notice = () => page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
  await frames(page, 5);
  assert.equal(await notice(), 'none');

  await page.setViewportSize({ width: landscape.height, height: landscape.width });
  await page.waitForFunction(() => window.ek.state().objects.find((o) => o.path === 'Hud/PausePanel').active_self);
  assert.equal(await notice(), 'flex');
  const held = await page.evaluate(() => [window.ek.frames(), window.ek.state().time]);
  const seen = events(page).length;
  // Where the pause button and the touch controls are drawn under the notice, and keys.
  const box = await page.locator('#canvas').boundingBox();
  for (const name of [['PauseButton'], ['Touch', 'Right'], ['Touch', 'Attack'], ['PausePanel', 'Resume']]) {
    const r = hudRect(['Hud', ...name]);
    await tap(box.x + ((r.x + r.w / 2) * box.width) / 1920, box.y + ((r.y + r.h / 2) * box.height) / 1080);
  }
  for (const key of ['Enter', 'Escape', 'KeyJ']) await page.keyboard.press(key);
  await page.waitForTimeout(500);
  assert.deepEqual(presses(seen), [], 'nothing behind the notice was pressed');
  assert.deepEqual(await page.evaluate(() => [window.ek.frames(), window.ek.state().time]), held,
    'no frame ran under the notice');
  await shoot(page, 'upright.png');

  await page.setViewportSize(landscape);
  await frames(page, 30);
  assert.equal(await notice(), 'none');
  assert.equal(await paused(page), true, 'turned back, the level waits for the player');
  const resume = hudRect(['Hud', 'PausePanel', 'Resume']);
  const box2 = await page.locator('#canvas').boundingBox();
  await tap(box2.x + ((resume.x + resume.w / 2) * box2.width) / 1920, box2.y + ((resume.y + resume.h / 2) * box2.height) / 1080);
  await frames(page, 3);
  assert.equal(await paused(page), false);
});

test('at 844 x 390 x 3 with a notch and a home bar the buttons sit inside the safe area', async (t) => {
  const safe = { top: 0, right: 47, bottom: 21, left: 47 };
  const browser = await forTest(t, { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 });
  const page = await openGame(browser.context, browser.url, {
    args: ['--scene', 'Wave', '--seed', '1', '--dump-events', '/dev/stdout'],
    query: { insets: [safe.top, safe.right, safe.bottom, safe.left].join(',') },
  });
  await frames(page, 5);
  await shoot(page, 'safe-area.png');
  const box = await page.locator('#canvas').boundingBox();
  const sx = box.width / 1920, sy = box.height / 1080;
  // The part of each inset that reaches into the canvas, in canvas pixels.
  const reach = {
    left: Math.max(0, safe.left - box.x) / sx, right: Math.max(0, safe.right - (844 - box.x - box.width)) / sx,
    top: Math.max(0, safe.top - box.y) / sy, bottom: Math.max(0, safe.bottom - (390 - box.y - box.height)) / sy,
  };
  assert.ok(reach.bottom > 50, `the home bar reaches ${reach.bottom} canvas pixels in`);
  const cdp = await browser.context.newCDPSession(page);
  const tap = async (x, y) => {
    const seen = events(page).length;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await frames(page, 2);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await frames(page, 2);
    return events(page).slice(seen).filter((e) => e.event === 'button' && e.kind === 'press').map((e) => e.name);
  };
  for (const name of ['Left', 'Right', 'Attack', 'Guard']) {
    const r = hudRect(['Hud', 'Touch', name]);
    const right = r.x > 960;
    // Anchored to a bottom corner of the safe area.
    const at = { x: r.x + (right ? -reach.right : reach.left), y: r.y - reach.bottom, w: r.w, h: r.h };
    const page0 = { x: box.x + at.x * sx, y: box.y + at.y * sy, r: box.x + (at.x + at.w) * sx, b: box.y + (at.y + at.h) * sy };
    assert.ok(page0.x >= safe.left && page0.r <= 844 - safe.right && page0.y >= safe.top && page0.b <= 390 - safe.bottom,
      `${name} inside the safe area: ${JSON.stringify(page0)}`);
    assert.deepEqual(await tap((page0.x + page0.r) / 2, (page0.y + page0.b) / 2), [name], `${name} answers where it sits`);
    // Where its bottom edge was without insets, under the home bar, is no button now.
    assert.deepEqual(await tap((page0.x + page0.r) / 2, box.y + (r.y + r.h - 10) * sy), [], `nothing under the home bar`);
  }
});
