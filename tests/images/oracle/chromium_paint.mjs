// Renders the cases of the JSON file named first on the command line with headless Chromium into the
// folder named second: gradients as screenshots of a div with that background (g{i}.png), box shadows of a
// transparent div on a transparent page (s{i}.png), SVG pictures as <img> natural sizes (svg-sizes.json)
// and screenshots of an <img> at a pixel size (v{i}.png).
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [input, out] = process.argv.slice(2);
const cases = JSON.parse(readFileSync(input, 'utf8'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-gpu',
         '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = async (scale) => {
  const context = await browser.newContext({ deviceScaleFactor: scale, viewport: { width: 800, height: 600 } });
  return context.newPage();
};
try {
  for (const [i, c] of cases.gradients.entries()) {
    const p = await page(c.scale);
    await p.setContent(`<!doctype html><body style="margin:0"><div id=g style="width:${c.w}px;height:${c.h}px;` +
                       `background:${c.css}"></div>`);
    await p.locator('#g').screenshot({ path: `${out}/g${i}.png`, omitBackground: true });
    await p.context().close();
  }
  for (const [i, c] of cases.shadows.entries()) {
    const p = await page(c.scale);
    const [bx, by, bw, bh] = c.bounds;
    await p.setContent(`<!doctype html><body style="margin:0;background:transparent"><div style="position:absolute;` +
                       `left:200px;top:200px;width:${c.w}px;height:${c.h}px;border-radius:${c.radius};` +
                       `box-shadow:${c.shadow}"></div>`);
    await p.screenshot({ path: `${out}/s${i}.png`, omitBackground: true,
                         clip: { x: 200 + bx, y: 200 + by, width: bw, height: bh } });
    await p.context().close();
  }
  const p = await page(1);
  await p.setContent('<!doctype html><body style="margin:0">');
  const sizes = [];
  for (const markup of cases.svgs) {
    sizes.push(await p.evaluate(async (markup) => {
      const img = new Image();
      img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(markup);
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, markup));
  }
  writeFileSync(`${out}/svg-sizes.json`, JSON.stringify(sizes));
  for (const [i, c] of cases.svgShots.entries()) {
    await p.setContent(`<!doctype html><body style="margin:0"><img id=v width=${c.w} height=${c.h} src="` +
                       `data:image/svg+xml;charset=utf-8,${encodeURIComponent(c.markup)}">`);
    await p.locator('#v').evaluate((img) => img.decode());
    await p.locator('#v').screenshot({ path: `${out}/v${i}.png`, omitBackground: true });
  }
} finally {
  await browser.close();
}
