import { launch, serve } from './browser.mjs';
const server = await serve(); const b = await launch();
const page = b.context.pages()[0] || await b.context.newPage();
const args = process.argv.slice(2);
const q = new URLSearchParams({ loop: 'immediate' }); for (const a of args) q.append('arg', a);
await page.goto(`${server.url}?${q}`);
await page.waitForFunction(() => window.ek && window.ek.exitCode !== null, null, { timeout: 120000 });
console.log(JSON.stringify(await page.evaluate(() => window.ek.state())));
await b.close(); await server.close();
