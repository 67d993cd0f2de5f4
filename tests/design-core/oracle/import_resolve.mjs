// Chromium's computed values of the elements of whole pages, for the cascade's resolution oracle.
//
// Usage: node import_resolve.mjs <input.json>
// input.json: {"props": [name, ...], "pages": [{"html": text, "ids": [id, ...]}, ...]}.
// Output on stdout: one object per page, from each id to {name: getComputedStyle(element)[name]}.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
const out = [];
for (const p of input.pages) {
  await page.setContent(p.html);
  out.push(await page.evaluate(({ ids, props }) => {
    const values = {};
    for (const id of ids) {
      const style = getComputedStyle(document.getElementById(id));
      values[id] = {};
      for (const name of props) values[id][name] = style.getPropertyValue(name);
    }
    return values;
  }, { ids: p.ids, props: input.props }));
}
await browser.close();
process.stdout.write(JSON.stringify(out));
