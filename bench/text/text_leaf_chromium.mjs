// Chromium's relayout of rich paragraphs: node text_leaf_chromium.mjs paragraphs.json W1,W2,...
// paragraphs.json holds a list of HTML bodies (text with spans). Each becomes a <p> (DejaVu Sans 16px,
// line-height 24px) in one page; they are laid out at the first width (which shapes them), then at each
// width in turn, every paragraph's width changed and layout forced once per width (one frame). Prints
// JSON {first, frame}: the medians over several rounds, in milliseconds, of the first layout and of one
// frame (the time of all widths divided by their number).
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const paragraphs = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const widths = process.argv[3].split(',').map(Number);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 800 } });
  await page.setContent(`<!doctype html><html><head><meta charset="utf-8"><style>body { margin: 0 }
p { margin: 0; font: 16px/24px "DejaVu Sans"; white-space: normal }</style></head><body></body></html>`);
  const result = await page.evaluate(({ paragraphs, widths }) => {
    const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const firsts = [], frames = [];
    for (let round = 0; round < 5; round++) {
      document.body.textContent = '';
      const host = document.createElement('div');
      const ps = paragraphs.map((html) => {
        const p = document.createElement('p');
        p.style.width = `${widths[0]}px`;
        p.innerHTML = html;
        host.appendChild(p);
        return p;
      });
      let t = performance.now();
      document.body.appendChild(host);
      void host.offsetHeight;
      firsts.push(performance.now() - t);
      t = performance.now();
      for (const w of widths) {
        for (const p of ps) p.style.width = `${w}px`;
        void host.offsetHeight;
      }
      frames.push((performance.now() - t) / widths.length);
    }
    return { first: median(firsts), frame: median(frames) };
  }, { paragraphs, widths });
  process.stdout.write(JSON.stringify(result));
} finally {
  await browser.close();
}
