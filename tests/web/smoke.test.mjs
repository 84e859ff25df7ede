// The browser build in headless Chromium: the menu draws, a tap on Start reaches the
// wave level, two fingers on Left and Attack both act, the settings outlive a reload (a
// corrupt stored text is set aside), and screens of other shapes and densities show the
// game whole and sharp. Needs build/web/site/ (./play-web.sh --build-only).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { events, forTest, frames, onPage, openGame, shoot, uiRect, webDir } from './browser.mjs';

const KEY = 'emberkeep/settings.json';

// Distinct colours in a screenshot, counted by the page itself (it decodes PNG).
function colours(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4 * 7) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return seen.size;
  }, png.toString('base64'));
}


const state = (page) => page.evaluate(() => window.ek.state());
const knight = (s) => s.objects.find((o) => o.name === 'Knight' && o.tag === 'Player');
const behaviour = (o, type) => o.behaviours.find((b) => b.type === type);
// Errors of the page, and the engine's error lines (its stderr, which reaches the console as warnings).
const errorLines = (page) =>
  page.lines.filter((l) => l.type === 'error' || l.type === 'pageerror' || l.text.startsWith('error: ')).map((l) => l.text);

// The served folder is the page and what it loads (the game's files and icons by hash, each
// but the icons with its compressed copies), nothing of the build tree.
test('the served folder holds only what a browser downloads', () => {
  const plain = ['apple-touch-icon.#.png', 'game.#.data', 'game.#.js', 'game.#.wasm', 'icon-192.#.png', 'icon-512.#.png',
    'icon-maskable-512.#.png', 'index.html', 'manifest.webmanifest', 'sw.js'];
  const expected = plain.flatMap((n) => (n.endsWith('.png') ? [n] : [n, n + '.br', n + '.gz'])).sort();
  assert.deepEqual(fs.readdirSync(webDir).map((n) => n.replace(/\.[0-9a-f]{10}\./, '.#.')).sort(), expected);
});

test('the game in headless Chromium', async (t) => {
  const browser = await forTest(t);
  // WebSmoke: a value that only --set writes (starting a game resets the knight's health).
  const args = ['--seed', '1', '--set', 'WebSmoke=7', '--dump-events', '/dev/stdout'];
  const page = await openGame(browser.context, browser.url, { args });
  const cdp = await browser.context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });

  await t.test('the main menu draws', async () => {
    assert.equal(await page.evaluate(() => window.ek.scene()), 'Mainmenu');
    const ms = await page.evaluate(() => window.ek.firstFrameMs);
    console.log(`# first frame ${ms.toFixed(0)} ms after the page began to load`);
    assert.ok((await colours(page, await shoot(page, 'menu.png'))) > 50, 'the menu is more than a few flat colours');
    assert.deepEqual(errorLines(page), []);
  });

  await t.test('a tap on Start reaches the wave level', async () => {
    const start = await onPage(page, uiRect('scenes/Mainmenu.json', ['Menu', 'Start']));
    await touch('touchStart', [{ x: start.x, y: start.y, id: 1 }]);
    await touch('touchEnd', []);
    await page.waitForFunction(() => window.ek.scene() === 'Wave', null, { timeout: 10000 });
    const clicks = events(page).filter((e) => e.event === 'button' && e.name === 'Start');
    assert.deepEqual(clicks.map((e) => e.kind), ['press', 'release', 'click']);
    await frames(page, 10);
    await shoot(page, 'wave.png');
  });

  await t.test('two fingers hold Left and Attack at once, and both act', async () => {
    const left = await onPage(page, uiRect('templates/Hud.json', ['Hud', 'Touch', 'Left']));
    const attack = await onPage(page, uiRect('templates/Hud.json', ['Hud', 'Touch', 'Attack']));
    const x0 = knight(await state(page)).position[0];
    const seen = events(page).length;
    await touch('touchStart', [{ x: left.x, y: left.y, id: 1 }, { x: attack.x, y: attack.y, id: 2 }]);
    await frames(page, 30);
    const held = await state(page);
    await shoot(page, 'two-fingers.png');
    await touch('touchEnd', []);
    await frames(page, 2);

    const buttons = events(page).slice(seen).filter((e) => e.event === 'button');
    const kinds = (name) => buttons.filter((e) => e.name === name).map((e) => e.kind);
    assert.deepEqual(kinds('Left'), ['press', 'release', 'click']);
    assert.deepEqual(kinds('Attack'), ['press', 'release', 'click']);
    const pressed = buttons.filter((e) => e.kind === 'press');
    const released = buttons.filter((e) => e.kind === 'release');
    assert.ok(Math.max(...pressed.map((e) => e.frame)) < Math.min(...released.map((e) => e.frame)),
      'both were down together');
    assert.equal(behaviour(knight(held), 'Movement').fields.isMoveLef, true);
    assert.ok(knight(held).position[0] < x0 - 0.5, `the knight walked left: ${x0} -> ${knight(held).position[0]}`);
    assert.deepEqual(errorLines(page), []);
  });

  await t.test('a reload keeps the stored settings', async () => {
    // Paused first: the level runs on while the page is read, and an arrow landing between
    // the read and the reload would store a health the test never saw.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.ek.state().objects.find((o) => o.path === 'Hud/PausePanel').active_self);
    await frames(page, 2);
    const before = (await state(page)).settings;
    assert.equal(typeof before.PlayerHealth, 'number');  // the knight keeps his health there
    assert.equal(before.WebSmoke, 7);
    page.lines.length = 0;
    await openGame(browser.context, browser.url, { page });  // no --set this time
    assert.equal(await page.evaluate(() => window.ek.scene()), 'Mainmenu');
    const after = (await state(page)).settings;
    assert.equal(after.PlayerHealth, before.PlayerHealth);
    assert.equal(after.WebSmoke, 7);
    assert.deepEqual(errorLines(page), []);
  });

  await t.test('a corrupt stored text is set aside as it was and the game starts', async () => {
    // Cut short; whole but for a NUL and what follows it, which a C string would not see;
    // and a key holding half a surrogate pair, which has no UTF-8 (the runtime's encoder
    // took it and the next character for a pair).
    const halves = ['{"version": 1, "values": {"a\udc00b": {"int": 1}}}', '{"version": 1, "values": {"a\ud800b": {"int": 1}}}'];
    for (const bad of ['{"version": 1, "values": {', '{"version": 1, "values": {}}\u0000junk', ...halves]) {
      await page.evaluate(([k, v]) => { localStorage.clear(); localStorage.setItem(k, v); }, [KEY, bad]);
      page.lines.length = 0;
      await openGame(browser.context, browser.url, { page });
      assert.deepEqual((await state(page)).settings, {});
      assert.equal(await page.evaluate((k) => localStorage.getItem(k + '.corrupt'), KEY), bad);
      assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), null);
      const errors = errorLines(page);
      assert.equal(errors.length, 1, errors.join('\n'));
      assert.match(errors[0], /settings: stored emberkeep\/settings\.json .*kept it as emberkeep\/settings\.json\.corrupt/);
    }
  });
});

// A page that no test opened (a link's): arguments that would store a value are left out,
// with one line, and another entry of the origin is never touched. A link that plays or
// jumps to a scene keeps its settings in memory; only a plain visit writes the player's.
test('a link\'s address changes nothing the game stores', async (t) => {
  const browser = await forTest(t, undefined, { tested: false });
  const page = await browser.context.newPage();
  // A page of the same origin (answered here, not served), to put someone else's entry there.
  await page.route(browser.url + 'elsewhere', (r) => r.fulfill({ body: '<html></html>', contentType: 'text/html' }));
  await page.goto(browser.url + 'elsewhere');
  await page.evaluate(() => localStorage.setItem('other/entry', 'someone else\'s'));
  const args = ['--set', 'PlayerHealth=-1e38', '--settings', 'other/entry', '--scene', 'Wave', '--seed', '1'];
  await openGame(browser.context, browser.url, { args, page });
  assert.equal(await page.evaluate(() => window.ek.scene()), 'Wave', 'what changes nothing stored is kept');
  await frames(page, 5);
  assert.notEqual((await state(page)).settings.PlayerHealth, -1e38);
  assert.equal(await page.evaluate(() => localStorage.getItem('other/entry')), 'someone else\'s');
  const said = page.lines.filter((l) => l.text.includes('left out:')).map((l) => l.text);
  assert.deepEqual(said, ['emberkeep: the page\'s address may not change what the game stores; left out: --set '
    + 'PlayerHealth=-1e38 --settings other/entry (a test sets window.ekTest before the page loads to give them)']);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), null, 'the knight\'s health stays in memory');

  await openGame(browser.context, browser.url, { page });  // a plain visit: the menu, then Start
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.ek.scene() === 'Wave');
  await frames(page, 5);
  const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), KEY));
  assert.equal(stored.values.PlayerHealth.float, 100, 'a plain visit writes the player\'s entry');
});

// Each restart frees what the level before it made: the page's memory (which never
// shrinks) is what it was after the first load.
test('the page\'s memory stays flat over restarts', async (t) => {
  const browser = await forTest(t);
  const args = ['--scene', 'Wave', '--seed', '1', '--mute', '--dump-events', '/dev/stdout'];
  const page = await openGame(browser.context, browser.url, { args });
  const heap = () => page.evaluate(() => Module.HEAP8.length / 1048576);
  const run = (n) => page.evaluate((k) => window.ek.runFrames(k), n);
  await run(5);
  const before = await heap();
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press('Escape');
    await run(3);
    await page.keyboard.press('r');
    await run(6);
  }
  assert.equal(events(page).filter((e) => e.event === 'scene_loaded').length, 21, 'every restart loaded the level');
  assert.ok((await heap()) <= before + 2, `${before} MiB after one load, ${await heap()} after 20 restarts`);
});

// A start that fails (a data folder with no game in it) is said on the page, with why,
// instead of the loading bar standing at 100% for ever.
test('a start that fails says so on the page', async (t) => {
  const browser = await forTest(t, undefined, { tested: false });
  const page = await browser.context.newPage();
  await page.goto(`${browser.url}?loop=timeout&arg=--data&arg=/`);
  await page.waitForFunction(() => window.ek && window.ek.exitCode !== null, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.ek.exitCode), 1);
  const said = await page.locator('#loading .text').textContent();
  assert.match(said, /^The game could not start: no scene to start/);
  assert.ok(await page.locator('#loading').isVisible());
});

// A desktop window of another shape, and a phone on its side with three pixels to a page
// pixel: the picture stays 16:9 between bars, is drawn at the screen's own pixels, and a
// finger and the mouse each press the button they are over.
const screens = [
  { name: 'letterbox', width: 1000, height: 700, dpr: 1 },
  { name: 'phone', width: 844, height: 390, dpr: 3 },
];
for (const s of screens) {
  test(`at ${s.width} x ${s.height} with ${s.dpr} pixels a point: 16:9, drawn sharp, and the buttons answer`, async (t) => {
    const browser = await forTest(t, { viewport: { width: s.width, height: s.height }, deviceScaleFactor: s.dpr });
    const args = ['--scene', 'Wave', '--seed', '1', '--dump-events', '/dev/stdout'];
    const page = await openGame(browser.context, browser.url, { args });
    const cdp = await browser.context.newCDPSession(page);
    await frames(page, 5);

    const box = await page.locator('#canvas').boundingBox();
    const w = Math.min(s.width, (s.height * 16) / 9);
    assert.ok(Math.abs(box.width - w) < 1 && Math.abs(box.height - (w * 9) / 16) < 1, JSON.stringify(box));
    assert.ok(Math.abs(box.x - (s.width - box.width) / 2) < 1 && Math.abs(box.y - (s.height - box.height) / 2) < 1,
      'centred between bars');
    const pixels = await page.evaluate(() => document.getElementById('canvas').width);
    assert.ok(Math.abs(pixels - box.width * s.dpr) <= s.dpr, `drawn ${pixels} pixels across`);

    const x = async () => knight(await state(page)).position[0];
    const pressedSince = (n) =>
      events(page).slice(n).filter((e) => e.event === 'button' && e.kind === 'press').map((e) => e.name);
    const right = await onPage(page, uiRect('templates/Hud.json', ['Hud', 'Touch', 'Right']));
    let seen = events(page).length;
    const x0 = await x();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: right.x, y: right.y, id: 1 }] });
    await frames(page, 20);
    const x1 = await x();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await shoot(page, `${s.name}.png`);
    assert.deepEqual(pressedSince(seen), ['Right'], 'the finger pressed Right and nothing else');
    assert.ok(x1 > x0 + 0.3, `the knight walked right: ${x0} -> ${x1}`);

    const left = await onPage(page, uiRect('templates/Hud.json', ['Hud', 'Touch', 'Left']));
    seen = events(page).length;
    await page.mouse.move(left.x, left.y);
    await page.mouse.down();
    await frames(page, 20);
    const x2 = await x();
    await page.mouse.up();
    await frames(page, 2);
    assert.deepEqual(pressedSince(seen), ['Left'], 'the mouse pressed Left and nothing else');
    assert.ok(x2 < x1 - 0.3, `the knight walked left: ${x1} -> ${x2}`);
    assert.deepEqual(errorLines(page), []);
  });
}
