// Chromium's style-and-layout time for one tree of divs: node chromium_block_layout.mjs tree.html
// Prints the median, in milliseconds, of several full style recalculations and layouts of the tree (the
// tree is switched from display: none to block, then its layout is forced).
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
await page.setContent(`<!doctype html><html><head><style>
  body { margin: 0 } #t div { display: block; position: relative; box-sizing: border-box; }
</style></head><body><div id="t" style="display: none">${html}</div></body></html>`);
const ms = await page.evaluate(() => {
  const t = document.getElementById('t');
  const times = [];
  for (let i = 0; i < 7; i++) {
    t.style.display = 'none';
    void t.offsetHeight;
    const start = performance.now();
    t.style.display = 'block';
    void t.offsetHeight;  // style recalc and layout of the whole tree
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[3];
});
await browser.close();
process.stdout.write(String(ms));
