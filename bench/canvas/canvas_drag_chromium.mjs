// Chromium's side of canvas_drag's absolute card: the same 10,000-node artboard as a page, its card moved
// by a `pointermove` handler writing its `left` and `top`, 120 moves of the mouse by (3, 2) from inside
// the card with the button held, each timed in the page from the pointermove to the frame after it (the
// second animation frame callback, once the first frame with the change has been produced).
// Prints the 95th percentile, the median and the largest in milliseconds, one per line.
//   node canvas_drag_chromium.mjs PAGE_FILE
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const board = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.setContent(`<!doctype html><html><head><style>html,body{margin:0} *{box-sizing:border-box}</style>
</head><body>${board}
<script>
  window.samples = [];
  const card = document.querySelector('[data-name="Card"]');
  let from = null;
  let start = null;
  document.addEventListener('pointerdown', (e) => {
    from = { x: e.clientX, y: e.clientY };
    start = { left: card.offsetLeft, top: card.offsetTop };
  });
  document.addEventListener('pointerup', () => { from = null; });
  document.addEventListener('pointermove', (e) => {
    if (!from) return;
    const t0 = performance.now();
    card.style.left = start.left + e.clientX - from.x + 'px';
    card.style.top = start.top + e.clientY - from.y + 'px';
    requestAnimationFrame(() => requestAnimationFrame(() => samples.push(performance.now() - t0)));
  });
</script></body></html>`);
  let x = 60;
  let y = 60;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 0; i < 120; i += 1) {
    x += 3;
    y += 2;
    await page.mouse.move(x, y);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
  await page.mouse.up();
  const samples = await page.evaluate(() => window.samples.slice().sort((a, b) => a - b));
  if (samples.length === 0) throw new Error('no pointermove reached the page');
  const at = (p) => samples[Math.min(samples.length - 1, Math.ceil(p * samples.length) - 1)];
  process.stdout.write(`${at(0.95)}\n${at(0.5)}\n${samples[samples.length - 1]}\n`);
} finally {
  await browser.close();
}
