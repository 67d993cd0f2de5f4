// Chromium's computed width and colour of elements of local pages, each loaded from its file so that its
// linked, @imported and query-suffixed sheets load as a browser loads them.
//
// Usage: node chromium_local_sheets.mjs <input.json>
// input.json: [{"file": absolute path of the page, "ids": [element id, ...]}, ...]
// Output on stdout: one object per page, from each id to {"width", "color"} (getComputedStyle values).
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const pages = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--allow-file-access-from-files'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
// Nothing leaves the machine: only the pages' own files load.
await page.route('**/*', (route) => (route.request().url().startsWith('file:') ? route.continue() : route.abort()));
const out = [];
for (const p of pages) {
  await page.goto(pathToFileURL(p.file).href, { waitUntil: 'load' });
  out.push(await page.evaluate((ids) => {
    const values = {};
    for (const id of ids) {
      const style = getComputedStyle(document.getElementById(id));
      values[id] = { width: style.width, color: style.color };
    }
    return values;
  }, p.ids));
}
await browser.close();
process.stdout.write(JSON.stringify(out));
