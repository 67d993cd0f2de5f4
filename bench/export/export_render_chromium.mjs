// Chromium's time for a screenshot of the page in the HTML file named first: `jpeg SCALE` takes the 1440×900
// viewport as JPEG at that device scale, `fullpng` the whole page as PNG at device scale 1. Prints the median
// of nine runs in milliseconds.
import { readFileSync } from 'node:fs';

import { launchChromium } from '../support/chromium_timing.mjs';
import { BASE } from '../../tests/design-core/oracle/base_sheet.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const mode = process.argv[3];
const scale = mode === 'jpeg' ? Number(process.argv[4]) : 1;
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: scale });
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style>' + BASE +
    '</style></head><body>' + html + '</body></html>');
  const shot = () => mode === 'jpeg' ? page.screenshot({ type: 'jpeg' }) : page.screenshot({ type: 'png', fullPage: true });
  await shot();
  const runs = [];
  for (let r = 0; r < 9; r++) {
    const t0 = performance.now();
    await shot();
    runs.push(performance.now() - t0);
  }
  process.stdout.write(median(runs).toFixed(3) + '\n');
} finally {
  await browser.close();
}
