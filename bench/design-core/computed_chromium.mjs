// Chromium's style recalculation of the HTML in the file named on the command line after an inherited
// change at the root: the root's font-size is toggled (color is one of the independent inherited
// properties that Chromium propagates without restyling) and computed-style reads force the
// recalculation, no layout. Chromium restyles only an element's ancestors for one read, so every
// element is read; the same reads without a change are timed too and subtracted. Prints the median
// of the repetitions in milliseconds.
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const repetitions = Number(process.argv[3] || 15);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.setContent('<!doctype html><html><head><style>*{box-sizing:border-box;margin:0;padding:0;border:0 solid}' +
    'html{font-family:system-ui, sans-serif}</style></head><body></body></html>');
  const ms = await page.evaluate(({ html, repetitions }) => {
    document.body.innerHTML = html;
    const root = document.body.firstElementChild;
    const all = document.body.getElementsByTagName('*');
    void getComputedStyle(all[all.length - 1]).color;
    const readAll = () => { let n = 0; for (const el of all) n += getComputedStyle(el).fontSize.length; return n; };
    const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const changed = [], unchanged = [];
    for (let r = 0; r < repetitions; r++) {
      const t0 = performance.now();
      root.style.fontSize = r % 2 ? '17px' : '16px';
      readAll();
      changed.push(performance.now() - t0);
      const t1 = performance.now();
      readAll();
      unchanged.push(performance.now() - t1);
    }
    return median(changed) - median(unchanged);
  }, { html, repetitions });
  console.log(ms.toFixed(4));
} finally {
  await browser.close();
}
