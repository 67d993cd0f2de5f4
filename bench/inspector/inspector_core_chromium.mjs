// Chromium's side of bench-inspector_core: node inspector_core_chromium.mjs page.html
// The page holds the benchmark's frames of boxes. Prints the median over seven rounds, in milliseconds,
// of setting `padding` on every box and laying the page out again (the panel's padding write on 5,000
// selected boxes with the editor's relayout).
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 800 } });
  await page.setContent(`<!doctype html><html><head><meta charset="utf-8"><style>*{box-sizing:border-box;margin:0;padding:0}</style></head><body>${html}</body></html>`);
  const ms = await page.evaluate(() => {
    const boxes = [...document.querySelectorAll('[data-box]')];
    void document.body.offsetHeight;
    const times = [];
    for (let round = 0; round < 7; round++) {
      const t = performance.now();
      for (const box of boxes) box.style.setProperty('padding', `${4 + (round % 2) * 4}px`);
      void document.body.offsetHeight;
      times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    return times[3];
  });
  process.stdout.write(String(ms));
} finally {
  await browser.close();
}
