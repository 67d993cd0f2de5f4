// Shows each picture file named in the JSON list given first on the command line as an <img> in headless
// Chromium (at its natural size, one device pixel per CSS pixel) and writes into the folder given second
// the natural sizes (sizes.json, [width, height] per picture) and a screenshot of each (p{i}.png).
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [input, out] = process.argv.slice(2);
const files = JSON.parse(readFileSync(input, 'utf8'));
const types = { jpg: 'image/jpeg', png: 'image/png', webp: 'image/webp', bmp: 'image/bmp', gif: 'image/gif' };
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const context = await browser.newContext({ deviceScaleFactor: 1, viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  const sizes = [];
  for (const [i, file] of files.entries()) {
    const type = types[file.split('.').pop()];
    const url = `data:${type};base64,${readFileSync(file).toString('base64')}`;
    await page.setContent(`<!doctype html><body style="margin:0"><img id=p src="${url}">`);
    sizes.push(await page.locator('#p').evaluate(async (img) => {
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }));
    await page.locator('#p').screenshot({ path: `${out}/p${i}.png`, omitBackground: true });
  }
  writeFileSync(`${out}/sizes.json`, JSON.stringify(sizes));
} finally {
  await browser.close();
}
