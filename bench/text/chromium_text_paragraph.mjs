// Chromium's paragraph layout time: node chromium_text_paragraph.mjs paragraph.txt W1,W2,...
// Lays the paragraph out in a div (DejaVu Sans 16px, line-height 20px) at the first width, then at each
// width in turn, forcing layout after every change. Prints JSON {first, widths}: the medians over several
// rounds, in milliseconds, of the first layout (which shapes the text) and of the layouts at all widths
// together (which reuse the shaping and break lines again).
import { readFileSync } from 'node:fs';
import { launchChromium } from '../support/chromium_timing.mjs';

const text = readFileSync(process.argv[2], 'utf8');
const widths = process.argv[3].split(',').map(Number);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 800 } });
  await page.setContent(`<!doctype html><html><head><style>body { margin: 0 }
#p { font: 16px/20px "DejaVu Sans"; white-space: normal }</style></head><body></body></html>`);
  const result = await page.evaluate(({ text, widths }) => {
    const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const firsts = [], alls = [];
    for (let round = 0; round < 5; round++) {
      document.body.textContent = '';
      const div = document.createElement('div');
      div.id = 'p';
      div.style.width = `${widths[0]}px`;
      div.textContent = text;
      let t = performance.now();
      document.body.appendChild(div);
      void div.offsetHeight;
      firsts.push(performance.now() - t);
      t = performance.now();
      for (const w of widths) {
        div.style.width = `${w}px`;
        void div.offsetHeight;
      }
      alls.push(performance.now() - t);
    }
    return { first: median(firsts), widths: median(alls) };
  }, { text, widths });
  process.stdout.write(JSON.stringify(result));
} finally {
  await browser.close();
}
