// Chromium's time for a JPEG screenshot of the whole 1440×900 page in the HTML file named on the command
// line, at the device scales given after it: one median in milliseconds per scale, on one line.
import { readFileSync } from 'node:fs';

import { launchChromium } from '../support/chromium_timing.mjs';
import { BASE } from '../../tests/design-core/oracle/base_sheet.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const scales = process.argv.slice(3).map(Number);
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const browser = await launchChromium();
try {
  const times = [];
  for (const scale of scales) {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: scale });
    await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style>' + BASE +
      '</style></head><body>' + html + '</body></html>');
    await page.screenshot({ type: 'jpeg' });
    const runs = [];
    for (let r = 0; r < 9; r++) {
      const t0 = performance.now();
      await page.screenshot({ type: 'jpeg' });
      runs.push(performance.now() - t0);
    }
    times.push(median(runs).toFixed(3));
    await page.close();
  }
  process.stdout.write(times.join(' ') + '\n');
} finally {
  await browser.close();
}
