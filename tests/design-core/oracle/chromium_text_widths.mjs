// Reads a JSON list of cases from the file named on the command line ({family, size, weight, style,
// css, text}, where css is extra declarations such as "font-kerning: none") and prints, as a JSON list,
// the width headless Chromium gives each text in an inline-block span under that font, in CSS px (its
// layout unit is 1/64 px).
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
  const widths = await page.evaluate((cases) => {
    const spans = cases.map((c) => {
      const div = document.createElement('div');
      const span = document.createElement('span');
      span.style.cssText = c.css;
      span.style.display = 'inline-block';
      span.style.whiteSpace = 'pre';
      span.style.fontFamily = JSON.stringify(c.family);
      span.style.fontSize = `${c.size}px`;
      span.style.fontWeight = String(c.weight);
      span.style.fontStyle = c.style;
      span.style.lineHeight = 'normal';
      span.textContent = c.text;
      div.appendChild(span);
      document.body.appendChild(div);
      return span;
    });
    return spans.map((s) => s.getBoundingClientRect().width);
  }, cases);
  process.stdout.write(JSON.stringify(widths));
} finally {
  await browser.close();
}
