// Reads a JSON list of HTML files (or http addresses of served pages) from the file named on the command
// line and prints, for each page once its fonts have loaded, the boxes of its [data-probe] elements as
// headless Chromium lays the page out in a 1440 × 900 window (on a screen of the device scale given as a
// second argument, 1 without one: a real one, not an emulated one, so that lengths snap to its pixels):
// {"p<probe>": [x, y, width, height, (lines, widest)]} relative to the first probed element, in document
// order; the two last numbers for elements whose only children are text (and no generated content, whose
// boxes the text's ranges leave out), from the text's line boxes.
import { readFileSync } from 'node:fs';

import { runPage } from '../../design-core/oracle/chromium_page.mjs';

const files = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const scale = process.argv[3] ?? '1';
await runPage({}, async (page) => {
  const results = [];
  for (const file of files) {
    if (/^https?:/.test(file)) await page.goto(file, { waitUntil: 'load' });
    else await page.setContent(readFileSync(file, 'utf8'));
    // The Tailwind CSS browser build writes its style sheet after the page has loaded.
    if (await page.$('script[src*="tailwindcss/browser"]')) {
      await page.waitForFunction(() => [...document.querySelectorAll('style')].some((s) => s.textContent.includes('--font-mono')));
    }
    await page.evaluate(() => document.fonts.ready);
    results.push(await page.evaluate(() => {
      const out = {};
      const probed = [...document.querySelectorAll('[data-probe]')];
      if (probed.length === 0) return out;
      const origin = probed[0].getBoundingClientRect();
      for (const element of probed) {
        const r = element.getBoundingClientRect();
        const value = [r.x - origin.x, r.y - origin.y, r.width, r.height];
        const texts = [...element.childNodes];
        const generated = ['::before', '::after'].some((p) => !['none', 'normal'].includes(getComputedStyle(element, p).content));
        if (texts.length > 0 && texts.every((n) => n.nodeType === Node.TEXT_NODE) && !generated) {
          const range = document.createRange();
          range.selectNodeContents(element);
          const lines = new Map();
          for (const rect of range.getClientRects()) {
            if (rect.width === 0) continue;
            const key = Math.round(rect.top * 64);
            const line = lines.get(key) ?? { left: Infinity, right: -Infinity };
            line.left = Math.min(line.left, rect.left);
            line.right = Math.max(line.right, rect.right);
            lines.set(key, line);
          }
          let widest = 0;
          for (const line of lines.values()) widest = Math.max(widest, line.right - line.left);
          value.push(lines.size, widest);
        }
        out['p' + element.dataset.probe] = value;
      }
      return out;
    }));
  }
  return results;
}, [`--force-device-scale-factor=${scale}`]);
