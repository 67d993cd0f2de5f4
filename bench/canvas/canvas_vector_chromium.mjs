// Chromium's side of canvas_vector: the same 500-anchor wave as an SVG path with a 2-pixel stroke
// in a 1440×900 page, its middle anchor moved by (1, 2) once a frame, 120 times, each frame timed in the
// page from setting `d` to the frame after it (the second animation frame callback, once the first frame
// with the change has been produced). Prints the 95th percentile in milliseconds.
//   node canvas_vector_chromium.mjs INPUT   (INPUT: "ANCHORS MOVES")
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const [anchors, moves] = readFileSync(process.argv[2], 'utf8').trim().split(/\s+/).map(Number);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.setContent(`<!doctype html><html><body style="margin:0">
<svg width="1440" height="900" style="display:block"><path id="p" fill="none" stroke="#000" stroke-width="2"
 stroke-linecap="round" stroke-linejoin="round"/></svg></body></html>`);
  const samples = await page.evaluate(async ({ anchors, moves }) => {
    const points = [];
    for (let i = 0; i < anchors; i += 1) points.push([40 + i * 2.6, 450 + 300 * Math.sin(i / 9)]);
    const d = () => points.map(([x, y], i) => `${i ? 'L' : 'M'}${x.toFixed(2)} ${y.toFixed(2)}`).join(' ');
    const path = document.getElementById('p');
    path.setAttribute('d', d());
    const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await frame();
    const out = [];
    const middle = Math.floor(anchors / 2);
    for (let m = 0; m < moves; m += 1) {
      const t0 = performance.now();
      points[middle][0] += 1;
      points[middle][1] += 2;
      path.setAttribute('d', d());
      await frame();
      out.push(performance.now() - t0);
    }
    return out.sort((a, b) => a - b);
  }, { anchors, moves });
  process.stdout.write(`${samples[Math.min(samples.length - 1, Math.ceil(0.95 * samples.length) - 1)]}\n`);
} finally {
  await browser.close();
}
