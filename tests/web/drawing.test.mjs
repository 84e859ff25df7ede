// The drawing as a phone sees it, 844 x 390 at 3 pixels a point with touch: the knight
// walking under a finger is drawn further on in every frame the page shows, at his
// walking speed over the game's time since the last, though the physics steps only 50
// times a second; and the picture at the art's grid, scaled to the canvas, blends at
// most 1.5 Mpx a frame.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { forTest, onPage, openGame, uiRect } from './browser.mjs';

const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

test('at 844 x 390 x 3 a walking knight moves on in every frame, and a frame blends at most 1.5 Mpx', async (t) => {
  const browser = await forTest(t, phone);
  // The display's own frames, each with the time since the last.
  const page = await openGame(browser.context, browser.url, { args: ['--scene', 'Wave', '--seed', '1'], loop: 'frame' });
  const cdp = await browser.context.newCDPSession(page);
  const right = await onPage(page, uiRect('templates/Hud.json', ['Hud', 'Touch', 'Right']));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: right.x, y: right.y, id: 1 }] });
  // Where the knight is drawn in up to 40 of the page's frames, once he is under way and
  // before he walks far enough to meet the first soldier (a slow page's frames take him farther).
  const seen = await page.evaluate(() => new Promise((done) => {
    const out = [];
    const look = () => {
      const d = window.ek.drawing('Knight');
      if (out.length || d.place[0] > -1.5) out.push({ frame: window.ek.frames(), time: d.time, x: d.place[0] });
      if (out.length < 40 && d.place[0] < 1.5) requestAnimationFrame(look);
      else done(out);
    };
    requestAnimationFrame(look);
  }));
  const cost = await page.evaluate(() => window.ek.drawing());
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });

  // Drawn where the steps left him, he would stand still in some frames and jump in others.
  const speeds = [];
  for (let i = 1; i < seen.length; ++i)
    if (seen[i].frame !== seen[i - 1].frame) speeds.push((seen[i].x - seen[i - 1].x) / (seen[i].time - seen[i - 1].time));
  assert.ok(speeds.length >= 10, `the game ran a frame in ${speeds.length} of the page's ${seen.length - 1}`);
  const walk = 5;  // the knight's speed, units a second
  assert.ok(speeds.every((v) => Math.abs(v - walk) < 0.05 * walk), `drawn speeds ${speeds.map((v) => v.toFixed(2))}`);

  assert.deepEqual(cost.output, [2079, 1170]);
  assert.deepEqual(cost.picture, [640, 360]);
  assert.ok(cost.blended > 0 && cost.blended <= 1.5e6, `${cost.blended} pixels blended`);
});
