// Chromium's computed custom properties and colours of a child element under a parent, for both
// colour-scheme emulations.
//
// Usage: node custom_properties.mjs <input.json>
// input.json: {"cases": [{"parent": decls, "child": decls, "names": [name, ...]}, ...]}.
// Output on stdout: {"light": [case, ...], "dark": [case, ...]}, each case {"values": {name: text},
// "color": text}: getComputedStyle(child) for every name and for `color`.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
await page.setContent('<!doctype html><html><body></body></html>');
const out = {};
for (const scheme of ['light', 'dark']) {
  await page.emulateMedia({ colorScheme: scheme });
  out[scheme] = await page.evaluate((cases) => cases.map((c) => {
    const parent = document.createElement('div');
    parent.setAttribute('style', c.parent);
    const child = document.createElement('div');
    child.setAttribute('style', c.child);
    parent.appendChild(child);
    document.body.appendChild(parent);
    const style = getComputedStyle(child);
    const values = {};
    for (const name of c.names) values[name] = style.getPropertyValue(name);
    const result = { values, color: style.color };
    parent.remove();
    return result;
  }), input.cases);
}
await browser.close();
process.stdout.write(JSON.stringify(out));
