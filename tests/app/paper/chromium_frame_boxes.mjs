// Reads {"sheet": tokens, "frames": [html, ...]} from the file named on the command line and prints, as a
// JSON list (one object per frame, in order), the border box [x, y, width, height] of every element with
// an id, keyed by that id and measured from the frame's own top left corner, as headless Chromium lays
// out a page holding the tokens' style sheet and the frame.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const { sheet, frames } = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const out = [];
  for (const html of frames) {
    await page.setContent(`<!doctype html><html><head><meta charset="utf-8"><style>${sheet}</style></head>` +
      `<body>${html}</body></html>`);
    out.push(await page.evaluate(() => {
      const frame = document.body.firstElementChild.getBoundingClientRect();
      const boxes = {};
      for (const e of document.querySelectorAll('[id]')) {
        const r = e.getBoundingClientRect();
        boxes[e.id] = [r.x - frame.x, r.y - frame.y, r.width, r.height];
      }
      return boxes;
    }));
  }
  process.stdout.write(JSON.stringify(out));
} finally {
  await browser.close();
}
