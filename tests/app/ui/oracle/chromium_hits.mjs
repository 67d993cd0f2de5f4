// What headless Chromium finds under points of pages: node chromium_hits.mjs INPUT.json, where INPUT holds
// {"pages": [{"html": BODY, "points": [[x, y], ...]}, ...]}. Each body is laid out in the stored HTML
// form's base document (1440 × 900); for every point, document.elementFromPoint's nearest element with a
// data-hit attribute gives [name, visible] — visible is its border box cut by the padding boxes of the
// ancestors that clip — or [null, null]. Prints one list of answers per page.
import { readFileSync } from 'node:fs';

import { baseDocument, runPage } from '../../../design-core/oracle/chromium_page.mjs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
await runPage({}, async (page) => {
  const out = [];
  for (const { html, points } of input.pages) {
    await page.setContent(baseDocument('body { margin: 0 }', html));
    out.push(await page.evaluate((points) => points.map(([x, y]) => {
      const element = document.elementFromPoint(x, y);
      const marked = element && element.closest('[data-hit]');
      if (!marked) return [null, null];
      const r = marked.getBoundingClientRect();
      let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
      for (let a = marked.parentElement; a; a = a.parentElement) {
        if (getComputedStyle(a).overflow === 'visible') continue;
        const b = a.getBoundingClientRect();
        left = Math.max(left, b.left + a.clientLeft);
        top = Math.max(top, b.top + a.clientTop);
        right = Math.min(right, b.left + a.clientLeft + a.clientWidth);
        bottom = Math.min(bottom, b.top + a.clientTop + a.clientHeight);
      }
      return [marked.dataset.hit, [left, top, right - left, bottom - top]];
    }), points));
  }
  return out;
});
