// Lighthouse 12.2.3 on the staged browser build (build/web/site/), served by the game's own
// server: the mobile audit as Lighthouse makes it by default (a phone of 412 x 823 page
// pixels held upright, the CPU 4 times slower and a slow 4G network, both simulated), or
// with --landscape the same phone's audit on its side (844 x 390 at 3 pixels a point), as
// the game is played. Each run writes its report to build/lighthouse/ (HTML and JSON) and
// prints its scores and the figures behind the performance score.
//   scripts/lighthouse.sh [--landscape] [--runs N]
import fs from 'node:fs';
import path from 'node:path';

import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';

import { findChromium, serve, sourceDir } from '../../tests/web/browser.mjs';

const args = process.argv.slice(2);
const landscape = args.includes('--landscape');
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 3;
if (!Number.isInteger(runs) || runs < 1) {
  console.error('usage: scripts/lighthouse.sh [--landscape] [--runs N]');
  process.exit(2);
}
const config = {
  extends: 'lighthouse:default',
  settings: landscape ? { screenEmulation: { mobile: true, width: 844, height: 390, deviceScaleFactor: 3, disabled: false } } : {},
};
const out = path.join(sourceDir, 'build/lighthouse');
fs.mkdirSync(out, { recursive: true });

const server = await serve();
const scores = [];
try {
  for (let i = 1; i <= runs; ++i) {
    // A fresh browser each run: nothing cached, no worker installed (a first visit).
    const chrome = await chromeLauncher.launch({ chromePath: findChromium(), chromeFlags: ['--headless=new', '--no-sandbox'] });
    try {
      const result = await lighthouse(server.url, { port: chrome.port, output: ['html', 'json'], logLevel: 'error' }, config);
      const name = `report${landscape ? '-landscape' : ''}-${i}`;
      fs.writeFileSync(path.join(out, name + '.html'), result.report[0]);
      fs.writeFileSync(path.join(out, name + '.json'), result.report[1]);
      const { categories, audits } = result.lhr;
      const score = (c) => (categories[c].score ?? 0).toFixed(2);
      const shown = (a) => audits[a].displayValue;
      const longest = (audits['long-tasks'].details?.items || []).map((t) => Math.round(t.duration)).slice(0, 5);
      console.log(`run ${i}: performance ${score('performance')}, accessibility ${score('accessibility')}, `
        + `best practices ${score('best-practices')}, SEO ${score('seo')}; total blocking time ${shown('total-blocking-time')}, `
        + `largest contentful paint ${shown('largest-contentful-paint')}, time to interactive ${shown('interactive')}; `
        + `the longest tasks ${longest.join(', ') || 'none'} ms (${path.join('build/lighthouse', name + '.html')})`);
      scores.push(categories.performance.score ?? 0);
    } finally {
      await chrome.kill();
    }
  }
} finally {
  await server.close();
}
scores.sort((a, b) => a - b);
console.log(`performance over ${runs} run${runs > 1 ? 's' : ''}: median ${scores[Math.floor(scores.length / 2)].toFixed(2)}, `
  + `from ${scores[0].toFixed(2)} to ${scores[scores.length - 1].toFixed(2)}${landscape ? ' (on its side)' : ''}`);
