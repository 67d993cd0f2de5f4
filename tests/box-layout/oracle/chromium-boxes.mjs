// Border boxes of every element of many layout fixtures, from headless Chromium.
//
// Usage: node chromium-boxes.mjs <input.json>
// input.json: [{"id": string, "html": fragment}, ...]. Each fragment is laid out inside its own wrapper
// <div> (display: flow-root, width: 800px); many wrappers share one page load. The wrappers all sit at the
// page's origin (position: absolute), so that a very tall fixture does not push the next ones to offsets
// where Chromium's float geometry loses the fractions.
// Output on stdout, one JSON array: [{"id", "boxes": [[x, y, width, height], ...]}] with the boxes of the
// fragment's elements in document order, relative to the wrapper's border box.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const BATCH = 250;
const BASE_CSS = `
html, body { margin: 0; padding: 0; }
.fx { display: flow-root; position: absolute; left: 0; top: 0; width: 800px; margin: 0; padding: 0; border: 0; }
.fx div, .fx canvas { position: relative; box-sizing: border-box; border: 0 solid; display: block; }
`;

const fixtures = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1200, height: 800 }, deviceScaleFactor: 1 });
const results = [];
for (let start = 0; start < fixtures.length; start += BATCH) {
  const batch = fixtures.slice(start, start + BATCH);
  const body = batch.map((f, i) => `<div class="fx" id="fx${i}">${f.html}</div>`).join('\n');
  await page.setContent(`<!doctype html><html><head><style>${BASE_CSS}</style></head><body>${body}</body></html>`);
  const boxes = await page.evaluate((count) => {
    const out = [];
    for (let i = 0; i < count; i++) {
      const wrapper = document.getElementById('fx' + i);
      const origin = wrapper.getBoundingClientRect();
      const list = [];
      for (const el of wrapper.querySelectorAll('*')) {
        const r = el.getBoundingClientRect();
        // display: none boxes report zeros; keep them so the order matches.
        list.push([r.left - origin.left, r.top - origin.top, r.width, r.height]);
      }
      out.push(list);
    }
    return out;
  }, batch.length);
  batch.forEach((f, i) => results.push({ id: f.id, boxes: boxes[i] }));
}
await browser.close();
process.stdout.write(JSON.stringify(results));
