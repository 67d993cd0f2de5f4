// Reads {"family": F, "documents": [{"html", "points": [[x, y], ...]}, ...]} from the file named on the
// command line and prints, as a JSON list (one object per document), under "hits" the data-oracle-id of
// the element that headless Chromium's document.elementFromPoint finds at each point (null where it finds
// no element of the document) and under "boxes" every element's border box [x, y, width, height] by id. The page is the stored HTML form's (base style sheet, family F, a 1440 × 900
// viewport); one document is in the page at a time, its roots absolutely positioned.
import { readFileSync } from 'node:fs';

import { baseDocument, runPage } from './chromium_page.mjs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
await runPage({ deviceScaleFactor: 2 }, async (page) => {
  await page.setContent(baseDocument(`html{font-family:${input.family}}body{overflow:hidden}`));
  const result = await page.evaluate((documents) => documents.map((d) => {
    document.body.innerHTML = d.html;
    const boxes = {};
    for (const el of document.querySelectorAll('[data-oracle-id]')) {
      const r = el.getBoundingClientRect();
      boxes[el.getAttribute('data-oracle-id')] = [r.left, r.top, r.width, r.height];
    }
    const hits = d.points.map(([x, y]) => {
      for (let el = document.elementFromPoint(x, y); el; el = el.parentElement) {
        const id = el.getAttribute('data-oracle-id');
        if (id !== null) return id;
      }
      return null;
    });
    return { hits, boxes };
  }), input.documents);
  return result;
});
