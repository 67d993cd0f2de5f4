// Chromium's side of canvas_paste: the same HTML pasted into an empty contenteditable element, timed
// in the page from the paste event (its HTML inserted by the editing command the paste runs) to the frame
// after it (the second animation frame callback). Median of 5 runs, in milliseconds, on one line.
//   node canvas_paste_chromium.mjs HTML_FILE
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const runs = [];
  for (let i = 0; i < 5; i += 1) {
    await page.setContent(`<!doctype html><html><body style="margin:0">
<div id="box" contenteditable="true" style="width:1440px;min-height:100px"></div>
<script>
  const box = document.getElementById('box');
  box.addEventListener('paste', (event) => {
    event.preventDefault();
    const t0 = performance.now();
    document.execCommand('insertHTML', false, event.clipboardData.getData('text/html'));
    requestAnimationFrame(() => requestAnimationFrame(() => { window.took = performance.now() - t0; }));
  });
</script></body></html>`);
    await page.focus('#box');
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/html', text);
      document.getElementById('box').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    }, html);
    await page.waitForFunction(() => window.took !== undefined, null, { timeout: 120000 });
    runs.push(await page.evaluate(() => window.took));
  }
  runs.sort((a, b) => a - b);
  process.stdout.write(`${runs[Math.floor(runs.length / 2)]}\n`);
} finally {
  await browser.close();
}
