// Chromium's border boxes of the elements with ids of several versions of the same page.
//
// Usage: node stored_boxes.mjs <input.json>
// input.json: {"pages": [[{"html", "origin"}, ...], ...]}: for each page, its versions (the original
// first), each with the id of the element whose top left corner the boxes are taken from.
// Output on stdout: {"boxes": [[{id: [x, y, width, height]}, ...], ...]}.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
const boxes = [];
for (const versions of input.pages) {
  const out = [];
  for (const { html, origin: originId } of versions) {
    await page.setContent(html);
    out.push(await page.evaluate((originId) => {
      const origin = document.getElementById(originId);
      const o = origin ? origin.getBoundingClientRect() : { left: 0, top: 0 };
      const result = {};
      for (const e of document.querySelectorAll('[id]')) {
        if (e.id === 'page-origin') continue;
        const r = e.getBoundingClientRect();
        result[e.id] = [r.left - o.left, r.top - o.top, r.width, r.height];
      }
      return result;
    }, originId));
  }
  boxes.push(out);
}
await browser.close();
process.stdout.write(JSON.stringify({ boxes }));
