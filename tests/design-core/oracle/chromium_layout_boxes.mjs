// Reads {"family": F, "fixtures": [{"id", "html"}, ...]} from the file named on the command line and
// prints, as a JSON list (one object per fixture, in order), the border box [x, y, width, height] of every
// element carrying a data-oracle-id, keyed by that id, from headless Chromium's getBoundingClientRect.
// The page is the stored HTML form's: its base style sheet, the family F on the root, a 1440 × 900
// viewport. Each fixture's roots are absolutely positioned at their canvas positions inside a wrapper at
// the page's origin; many fixtures share one page load.
import { readFileSync } from 'node:fs';

import { baseDocument, runPage } from './chromium_page.mjs';

const BATCH = 200;
const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
await runPage({ deviceScaleFactor: 2 }, async (page) => {
  const results = [];
  for (let start = 0; start < input.fixtures.length; start += BATCH) {
    const batch = input.fixtures.slice(start, start + BATCH);
    const body = batch.map((f, i) =>
      `<div class="olvik-fx" id="olvik-fx${i}" style="position:absolute;left:0;top:0;width:0;height:0">${f.html}</div>`)
      .join('');
    await page.setContent(baseDocument(`html{font-family:${input.family}}`, body));
    const boxes = await page.evaluate((count) => {
      const out = [];
      for (let i = 0; i < count; i++) {
        const values = {};
        for (const el of document.getElementById('olvik-fx' + i).querySelectorAll('[data-oracle-id]')) {
          const r = el.getBoundingClientRect();
          values[el.getAttribute('data-oracle-id')] = [r.left, r.top, r.width, r.height];
        }
        out.push(values);
      }
      return out;
    }, batch.length);
    results.push(...boxes);
  }
  return results;
});
