// Chromium's serialising and reading of a stored design's page, for html_writer.cpp.
//
// Usage: node html_writer_chromium.mjs <page.html>
// Output on stdout: two median times in milliseconds, one per line: the page's
// document.documentElement.outerHTML, and parsing the text with the style of every element computed
// (timeParseAndStyle of chromium_timing.mjs).
import { readFileSync } from 'node:fs';
import { launchChromium, median, timeParseAndStyle } from '../support/chromium_timing.mjs';

const ROUNDS = 15;
const WARMUP = 3;
const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.setContent(html);
const outer = await page.evaluate(({ rounds, warmup }) => {
  const out = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    const text = document.documentElement.outerHTML;
    const ms = performance.now() - t0;
    if (text.length === 0) throw new Error('empty page');
    if (r >= warmup) out.push(ms);
  }
  return out;
}, { rounds: ROUNDS, warmup: WARMUP });
const read = await timeParseAndStyle(page, html, ROUNDS, WARMUP);
await browser.close();
process.stdout.write(median(outer).toFixed(3) + '\n' + read.toFixed(3) + '\n');
