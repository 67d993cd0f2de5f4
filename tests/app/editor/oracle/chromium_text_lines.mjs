// The lines Chromium makes of each paragraph: node chromium_text_lines.mjs PAGE.html...
// For every <p> of every page, in order, the client rectangles of a range over its contents
// (Range.getClientRects) grouped into lines by their top edge. Prints JSON: one list per page of
// {lines, widest}, widest being the largest right minus left edge of a line's rectangles.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const out = [];
  for (const file of process.argv.slice(2)) {
    await page.setContent(readFileSync(file, 'utf8'));
    await page.evaluate(() => document.fonts.ready);
    out.push(await page.evaluate(() => [...document.querySelectorAll('p')].map((p) => {
      const range = document.createRange();
      range.selectNodeContents(p);
      const lines = new Map();
      for (const r of range.getClientRects()) {
        if (r.width === 0 && r.height === 0) continue;
        const key = Math.round(r.top * 64);
        const line = lines.get(key) || { left: Infinity, right: -Infinity };
        line.left = Math.min(line.left, r.left);
        line.right = Math.max(line.right, r.right);
        lines.set(key, line);
      }
      let widest = 0;
      for (const line of lines.values()) widest = Math.max(widest, line.right - line.left);
      return { lines: lines.size, widest };
    })));
  }
  process.stdout.write(JSON.stringify(out));
} finally {
  await browser.close();
}
