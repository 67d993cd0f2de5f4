// The computed styles of exported pages in headless Chromium, the network refused: for every element of
// each page's body, in document order, its tag and the colours, fonts and spacing it computes to.
// Usage: node theme_pages_chromium.mjs PAGE.html...   (prints one JSON array: a list of elements a page)
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium', args });
const out = [];
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.route('**/*', (route) => (route.request().url().startsWith('file:') || route.request().url().startsWith('data:')
    ? route.continue() : route.abort()));
  for (const file of process.argv.slice(2)) {
    await page.goto(pathToFileURL(file).href);
    out.push(await page.evaluate(() => {
      const keys = ['color', 'backgroundColor', 'borderTopColor', 'fontFamily', 'fontSize', 'fontWeight',
        'lineHeight', 'letterSpacing', 'paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft', 'marginTop',
        'marginRight', 'marginBottom', 'marginLeft', 'rowGap', 'columnGap', 'borderTopLeftRadius', 'boxShadow'];
      return Array.from(document.body.querySelectorAll('*'))
        .filter((element) => !['SCRIPT', 'STYLE'].includes(element.tagName))
        .map((element) => {
          const style = getComputedStyle(element);
          return [element.tagName, ...keys.map((key) => style[key])];
        });
    }));
  }
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(out));
