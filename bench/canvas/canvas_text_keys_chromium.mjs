// Chromium's side of canvas_text_keys: the same paragraph in a contenteditable element with the
// same font, 200 Backspaces at its end, each timed in the page from its keydown to the frame after it
// (the second animation frame callback, once the first frame with the change has been produced).
// Prints the 95th percentile and the median in milliseconds, one per line.
//   node canvas_text_keys_chromium.mjs TEXT_FILE
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const text = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.setContent(`<!doctype html><html><body style="margin:0">
<p id="p" contenteditable="true" style="margin:0;width:1200px;font-family:'DejaVu Sans';font-size:16px;line-height:20px;white-space:pre-wrap"></p>
<script>
  window.samples = [];
  const p = document.getElementById('p');
  p.addEventListener('keydown', () => {
    const t0 = performance.now();
    requestAnimationFrame(() => requestAnimationFrame(() => samples.push(performance.now() - t0)));
  });
</script></body></html>`);
  await page.evaluate((t) => { document.getElementById('p').textContent = t; }, text);
  await page.focus('#p');
  await page.keyboard.press('Control+End');
  for (let i = 0; i < 200; i += 1) {
    await page.keyboard.press('Backspace');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
  const samples = await page.evaluate(() => window.samples.slice().sort((a, b) => a - b));
  const at = (p) => samples[Math.min(samples.length - 1, Math.ceil(p * samples.length) - 1)];
  process.stdout.write(`${at(0.95)}\n${at(0.5)}\n`);
} finally {
  await browser.close();
}
