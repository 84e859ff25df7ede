// What the browser tests and benchmarks share: the game's server for build/web/site/ on
// 127.0.0.1, Debian's Chromium started headless through playwright-core, the page's hooks
// (window.ek), and the folder the screenshots go to.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const webDir = process.env.EK_WEB_DIR || path.join(sourceDir, 'build/web/site');
// Where the tests leave their screenshots, to look at.
export const shots = process.env.EK_WEB_SHOTS || path.join(sourceDir, 'build/web-smoke');

// A screenshot of the page into `shots`, named in the test's output; resolves to the PNG.
export async function shoot(page, name) {
  fs.mkdirSync(shots, { recursive: true });
  const file = path.join(shots, name);
  const png = await page.screenshot({ path: file });
  console.log(`# screenshot: ${file}`);
  return png;
}

// Waits until the game has run `n` frames more (a slowed phone's page takes its time).
export async function frames(page, n, timeout = 60000) {
  const until = (await page.evaluate(() => window.ek.frames())) + n;
  await page.waitForFunction((f) => window.ek.frames() >= f, until, { timeout });
}

// Serves `dir` with the game's own server (scripts/serve_web.py: its compressed copies,
// types and cache headers) on a free port until close(); resolves to { url, close }.
export function serve(dir = webDir) {
  const server = spawn('python3', [path.join(sourceDir, 'scripts/serve_web.py'), '--bind', '127.0.0.1', '--port', '0',
    '--quiet', dir], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`serve_web.py ended with ${code}: ${out}`)));
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /at (http:\/\/\S+\/)/.exec(out);
      if (!m) return;
      server.stdout.removeAllListeners('data');
      server.stdout.resume();
      resolve({
        url: m[1],
        close: () => new Promise((done) => {
          server.removeAllListeners('exit');
          server.once('exit', () => done());
          server.kill();
        }),
      });
    });
  });
}

// Chromium from $CHROMIUM or the PATH: never a browser that a tool downloaded.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

// How the browser draws. 'none': no GPU process, Chromium paints in its main process
// (--disable-gpu; the tests' default: fast to start, the same pictures). 'software': a GPU
// process on software GL (SwiftShader), which pays for every pixel drawn as a phone's GPU
// does: what a benchmark of drawing measures.
export const gpuFlags = {
  none: ['--disable-gpu'],
  software: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
};

// A headless Chromium with a fresh profile of its own, a touch screen of 1280 x 720 page
// pixels unless `screen` says otherwise ({ viewport, deviceScaleFactor }), drawing as `gpu`
// says (gpuFlags). Resolves to { context, close }.
export async function launch(screen = {}, { gpu = 'none' } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'emberkeep-chromium-'));
  if (!gpuFlags[gpu]) throw new Error(`launch: gpu '${gpu}' is none of ${Object.keys(gpuFlags).join(', ')}`);
  const args = [...gpuFlags[gpu], '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args,
    viewport: { width: 1280, height: 720 },
    hasTouch: true,
    ...screen,
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Marks every page of `context` as opened by a test (web/index.html): the game then takes
// every argument of the address, --set and --settings too.
export async function asTest(context) {
  await context.addInitScript(() => { window.ekTest = true; });
}

// A server for build/web/site/ and a browser (launch's `screen`) for one test, both closed when
// the test ends; its pages are a test's (asTest) unless `tested` is false, as a link's would
// be. Resolves to { url, context }.
export async function forTest(t, screen, { tested = true } = {}) {
  const server = await serve();
  const browser = await launch(screen);
  if (tested) await asTest(browser.context);
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  return { url: server.url, context: browser.context };
}

// Opens the game with these command-line arguments and page parameters and waits for
// its first drawn frame. Collects the page's console lines in page.lines.
// A `hash` is the address's fragment (a shared run's "#run=...").
export async function openGame(context, base, { args = [], loop = 'timeout', page, query = {}, hash = '' } = {}) {
  page = page || context.pages()[0] || (await context.newPage());
  if (!page.lines) {
    page.lines = [];
    page.on('console', (m) => page.lines.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => page.lines.push({ type: 'pageerror', text: String(e) }));
  }
  const q = new URLSearchParams({ loop, ...query });
  for (const a of args) q.append('arg', a);
  await page.goto(`${base}?${q}${hash}`);
  await page.waitForFunction(() => window.ek && (window.ek.firstFrameMs !== null || window.ek.errors.length), null,
    { timeout: 30000 });
  const errors = await page.evaluate(() => window.ek.errors);
  if (errors.length) throw new Error('the page failed: ' + errors.join('; '));
  return page;
}

// The JSON lines of the event dump (--dump-events /dev/stdout) seen so far.
export function events(page) {
  const out = [];
  for (const l of page.lines) {
    if (!l.text.startsWith('{"frame"')) continue;
    try { out.push(JSON.parse(l.text)); } catch { /* a line that only looks like one */ }
  }
  return out;
}

// A UI element's rectangle on the 1920 x 1080 canvas, from the scene data: each UiRect
// sits in its parent's by anchor, pivot, position and size (y down).
export function uiRect(file, names) {
  let objects = JSON.parse(fs.readFileSync(path.join(sourceDir, 'data', file), 'utf8'));
  objects = objects.objects || [objects];
  let rect = { x: 0, y: 0, w: 1920, h: 1080 };
  for (const name of names) {
    const o = objects.find((c) => c.name === name);
    if (!o) throw new Error(`${file}: no ${names.join('/')}`);
    const r = (o.components || []).find((c) => c.type === 'UiRect');
    if (r) {
      const [ax, ay] = r.anchor || [0, 0], [px, py] = r.pivot || [0, 0];
      const [x, y] = r.position || [0, 0], [w, h] = r.size;
      rect = { x: rect.x + ax * rect.w + x - px * w, y: rect.y + ay * rect.h + y - py * h, w, h };
    }
    objects = o.children || [];
  }
  return rect;
}

// The centre of a canvas rectangle in page pixels.
export async function onPage(page, rect) {
  const box = await page.locator('#canvas').boundingBox();
  return {
    x: box.x + ((rect.x + rect.w / 2) * box.width) / 1920,
    y: box.y + ((rect.y + rect.h / 2) * box.height) / 1080,
  };
}

// The build a staged folder holds, as its service worker knows it: { version, files }.
export const buildOf = (site) => JSON.parse(/const BUILD = (.*);/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]);
// Stages a build folder (the page, game.js, game.wasm, game.data) into `site`, as the build does.
export const stage = (build, site) =>
  execFileSync('python3', [path.join(sourceDir, 'web/stage.py'), build, path.join(sourceDir, 'build/web-icons'), site],
    { stdio: 'ignore' });

// A temporary folder with build/web staged in its site/ and another build beside it in
// other/ (a line more in its script), to stage in its place: { site, other, remove }.
export function twoBuilds() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'emberkeep-builds-'));
  const site = path.join(tmp, 'site');
  const other = path.join(tmp, 'other');
  fs.mkdirSync(other);
  const built = path.join(sourceDir, 'build/web');
  for (const f of ['index.html', 'game.js', 'game.wasm', 'game.data']) fs.copyFileSync(path.join(built, f), path.join(other, f));
  fs.appendFileSync(path.join(other, 'game.js'), '\n// another build\n');
  stage(built, site);
  return { site, other, remove: () => fs.rmSync(tmp, { recursive: true, force: true }) };
}
