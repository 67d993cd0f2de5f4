// Reads {url, cases} from the file named on the command line (cases as {family, size, weight, style,
// text}), opens the page at `url` (whose @font-face rules name fonts of its own origin, as fonts are
// fetched under CORS) and prints, as a JSON list, the width headless Chromium gives each text in a
// `white-space: pre` span, once every font has loaded.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const { url, cases } = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.goto(url);
  const widths = await page.evaluate(async (cases) => {
    const spans = cases.map((c) => {
      const div = document.createElement('div');
      const span = document.createElement('span');
      span.style.whiteSpace = 'pre';
      span.style.fontFamily = c.family;
      span.style.fontSize = `${c.size}px`;
      span.style.fontWeight = String(c.weight);
      span.style.fontStyle = c.style;
      span.textContent = c.text;
      div.appendChild(span);
      document.body.appendChild(div);
      return span;
    });
    await document.fonts.ready;
    for (const face of document.fonts) await face.load().catch(() => {});
    await document.fonts.ready;
    return spans.map((s) => s.getBoundingClientRect().width);
  }, cases);
  process.stdout.write(JSON.stringify(widths));
} finally {
  await browser.close();
}
