// The border boxes Chromium gives the marked elements of each page: node chromium_boxes.mjs PAGE.html...
// For every element with a data-box attribute, in document order, its bounding client rectangle. Prints
// JSON: one object per page, mapping each data-box name to [x, y, width, height].
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 2000, height: 400 } });
  const out = [];
  for (const file of process.argv.slice(2)) {
    await page.setContent(readFileSync(file, 'utf8'));
    out.push(await page.evaluate(() => {
      const boxes = {};
      for (const element of document.querySelectorAll('[data-box]')) {
        const r = element.getBoundingClientRect();
        boxes[element.dataset.box] = [r.x, r.y, r.width, r.height];
      }
      return boxes;
    }));
  }
  process.stdout.write(JSON.stringify(out));
} finally {
  await browser.close();
}
