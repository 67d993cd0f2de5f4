// Chromium loading a page from a server and laying it out, for capture_page.cpp: from the start of
// the navigation to the load event (the page and its style sheets fetched, parsed and styled), then a
// forced layout of the whole document. A fresh navigation each time; the server sends no caching
// headers, so every sheet is fetched again.
//
// Usage: node capture_page_chromium.mjs <url> [repetitions]
// Output on stdout: the median time in milliseconds.
import { launchChromium } from '../support/chromium_timing.mjs';

const url = process.argv[2];
const repetitions = Number(process.argv[3] || 7);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
const times = [];
for (let r = 0; r < repetitions; r++) {
  await page.goto('about:blank');
  const t0 = performance.now();
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => document.documentElement.getBoundingClientRect().height);
  times.push(performance.now() - t0);
}
await browser.close();
times.sort((a, b) => a - b);
process.stdout.write(times[Math.floor(times.length / 2)].toFixed(3) + '\n');
