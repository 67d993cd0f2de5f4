// Chromium's innerText of one element of local pages, each loaded from its file, so that the page's
// encoding is determined from its bytes as a browser determines it.
//
// Usage: node chromium_inner_text.mjs <input.json>
// input.json: [{"file": absolute path of the page, "id": element id}, ...]; an item may give "url", a
// loopback (127.0.0.1) address, in place of "file", so that the answer's Content-Type takes part.
// Output on stdout: the innerText of each page's element, in order, as a JSON array of strings.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const pages = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
const allowed = (url) => url.startsWith('file:') || url.startsWith('http://127.0.0.1:');
await page.route('**/*', (route) => (allowed(route.request().url()) ? route.continue() : route.abort()));
const out = [];
for (const p of pages) {
  await page.goto(p.url || pathToFileURL(p.file).href, { waitUntil: 'load' });
  out.push(await page.evaluate((id) => document.getElementById(id).innerText, p.id));
}
await browser.close();
process.stdout.write(JSON.stringify(out));
