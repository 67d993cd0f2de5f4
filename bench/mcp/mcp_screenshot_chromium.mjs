// Chromium's time for a PNG screenshot of the 1440×900 viewport at device scale 2 of the standalone page
// in the HTML file named first. Prints the median of nine runs in milliseconds.
import { readFileSync } from 'node:fs';

import { launchChromium } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  await page.setContent(html);
  const shot = () => page.screenshot({ type: 'png' });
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
