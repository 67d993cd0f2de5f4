// Reads a JSON list of cases from the file named on the command line ({family, size, weight, style,
// css, text}) and prints, as a JSON list, what headless Chromium makes of each text in a
// `white-space: pre` span under that font: {width, height, fonts}, where fonts are the family names
// that CSS.getPlatformFontsForNode reports for the span's text.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const cases = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  const boxes = await page.evaluate((cases) => {
    const spans = cases.map((c, i) => {
      const div = document.createElement('div');
      const span = document.createElement('span');
      span.id = `c${i}`;
      span.style.cssText = c.css;
      span.style.whiteSpace = 'pre';
      span.style.fontFamily = c.family;
      span.style.fontSize = `${c.size}px`;
      span.style.fontWeight = String(c.weight);
      span.style.fontStyle = c.style;
      span.style.lineHeight = 'normal';
      span.textContent = c.text;
      div.appendChild(span);
      document.body.appendChild(div);
      return span;
    });
    return spans.map((s) => {
      const r = s.getBoundingClientRect();
      return { width: r.width, height: r.height };
    });
  }, cases);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  for (let i = 0; i < cases.length; ++i) {
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: `#c${i}` });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    boxes[i].fonts = fonts.map((f) => f.familyName).sort();
  }
  process.stdout.write(JSON.stringify(boxes));
} finally {
  await browser.close();
}
