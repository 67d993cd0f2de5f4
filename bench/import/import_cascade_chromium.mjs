// Chromium's full style recalculation of the page of import_cascade.cpp.
//
// Usage: node import_cascade_chromium.mjs <page.html>
// Output on stdout: the median time in milliseconds. Each round takes the body out of the rendering
// (display: none), then puts it back and reads a computed value, which recomputes the style of every
// element; the first rounds are discarded.
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const ROUNDS = 15;
const WARMUP = 3;
const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.setContent(html);
const times = await page.evaluate(({ rounds, warmup }) => {
  const body = document.body;
  const last = document.getElementById('e4999') || body;
  const out = [];
  for (let r = 0; r < rounds; r++) {
    body.style.display = 'none';
    void getComputedStyle(last).color;
    const t0 = performance.now();
    body.style.display = '';
    void getComputedStyle(last).color;
    const ms = performance.now() - t0;
    if (r >= warmup) out.push(ms);
  }
  return out;
}, { rounds: ROUNDS, warmup: WARMUP });
await browser.close();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
process.stdout.write(median(times).toFixed(3) + '\n');
