// Chromium parsing a page's text and computing every element's style, for bench/import_page.cpp.
//
// Usage: node import_page_chromium.mjs <page.html>
// Output on stdout: the median time in milliseconds. Each round writes the text into a fresh document
// of a same-origin frame (document.open, write, close: the HTML parser with the sheets applied) and
// reads a computed value of the last element, which computes the style of the whole document; the
// first rounds are discarded.
import { readFileSync } from 'node:fs';
import { launchChromium } from './chromium_timing.mjs';

const ROUNDS = 15;
const WARMUP = 3;
const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.setContent('<!doctype html><iframe id="f" style="width:1440px;height:900px"></iframe>');
const times = await page.evaluate(({ html, rounds, warmup }) => {
  const frame = document.getElementById('f');
  const out = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    const doc = frame.contentDocument;
    doc.open();
    doc.write(html);
    doc.close();
    const all = doc.getElementsByTagName('*');
    void frame.contentWindow.getComputedStyle(all[all.length - 1]).color;
    const ms = performance.now() - t0;
    if (r >= warmup) out.push(ms);
  }
  return out;
}, { html, rounds: ROUNDS, warmup: WARMUP });
await browser.close();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
process.stdout.write(median(times).toFixed(3) + '\n');
