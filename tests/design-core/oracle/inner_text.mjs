// Chromium's innerText of elements: one document per page, the innerText of every element whose id
// starts with "t", in document order.
//
// Usage: node inner_text.mjs <input.json>
// input.json: {"pages": [html, ...]}. Output on stdout: {"texts": [[text, ...], ...]}, one list per page.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
const texts = [];
for (const html of input.pages) {
  await page.setContent(html);
  texts.push(await page.evaluate(() => Array.from(document.querySelectorAll('[id^="t"]'), (e) => e.innerText)));
}
await browser.close();
process.stdout.write(JSON.stringify({ texts }));
