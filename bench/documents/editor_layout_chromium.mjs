// Chromium's side of bench-editor_layout: node editor_layout_chromium.mjs page.html
// The page holds the same top-level frames of paragraphs as the benchmark's document. Prints JSON
// {first, relayout}: medians over five rounds, in milliseconds, of the first layout of the frames and of
// the layout after one paragraph's text changed.
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 800 } });
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style>body{margin:0}p{margin:0}</style></head><body></body></html>');
  const result = await page.evaluate((html) => {
    const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const firsts = [], relayouts = [];
    for (let round = 0; round < 5; round++) {
      document.body.textContent = '';
      const host = document.createElement('div');
      host.innerHTML = html;
      let t = performance.now();
      document.body.appendChild(host);
      void host.offsetHeight;
      firsts.push(performance.now() - t);
      const leaf = host.querySelector('p');
      t = performance.now();
      leaf.textContent = leaf.textContent + ' edited ' + round;
      void host.offsetHeight;
      relayouts.push(performance.now() - t);
    }
    return { first: median(firsts), relayout: median(relayouts) };
  }, html);
  process.stdout.write(JSON.stringify(result));
} finally {
  await browser.close();
}
