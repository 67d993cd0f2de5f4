// Reads {url, ids, width, height} from the file named on the command line, opens the page at `url` in
// headless Chromium with a viewport of that size, waits for its fonts, and prints as JSON: the
// document's baseURI, and for each id the element's border box (getBoundingClientRect as [x, y, w, h]),
// its resolved image address (`src` of an img) and its computed background-image.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const { url, ids, width, height } = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width, height } });
  await page.goto(url, { waitUntil: 'load' });
  const out = await page.evaluate(async (ids) => {
    await document.fonts.ready;
    const elements = {};
    for (const id of ids) {
      const e = document.getElementById(id);
      if (!e) continue;
      const r = e.getBoundingClientRect();
      elements[id] = {
        box: [r.x, r.y, r.width, r.height],
        src: e instanceof HTMLImageElement ? e.src : null,
        background: getComputedStyle(e).backgroundImage,
      };
    }
    return { baseURI: document.baseURI, elements };
  }, ids);
  process.stdout.write(JSON.stringify(out));
} finally {
  await browser.close();
}
