// Chromium's DOMParser.parseFromString times for the HTML texts of html_parser.cpp.
//
// Usage: node html_parser_chromium.mjs <file> [<file> ...]
// Output on stdout: one median time in milliseconds per file, one a line, in the order given. The texts are
// parsed in turns (each round parses every text once) so that the browser's warm-up and any drift fall
// on all of them alike; the first rounds are discarded.
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const ROUNDS = 12;
const WARMUP = 2;
const texts = process.argv.slice(2).map((path) => readFileSync(path, 'utf8'));
const browser = await launchChromium();
const page = await browser.newPage();
await page.setContent('<!doctype html><html><body></body></html>');
for (let i = 0; i < texts.length; i++) await page.evaluate(([i, t]) => { (window.texts ||= [])[i] = t; }, [i, texts[i]]);
const times = await page.evaluate(({ rounds, warmup }) => {
  const out = window.texts.map(() => []);
  const parser = new DOMParser();
  for (let r = 0; r < rounds; r++) {
    window.texts.forEach((text, i) => {
      const t0 = performance.now();
      const doc = parser.parseFromString(text, 'text/html');
      const ms = performance.now() - t0;
      if (!doc.body) throw new Error('no body');
      if (r >= warmup) out[i].push(ms);
    });
  }
  return out;
}, { rounds: ROUNDS, warmup: WARMUP });
await browser.close();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
process.stdout.write(times.map((t) => median(t).toFixed(3)).join('\n') + '\n');
