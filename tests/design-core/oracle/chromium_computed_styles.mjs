// Reads a JSON list of HTML fragments from the file named on the command line and prints, as a JSON
// list (one object per fragment), headless Chromium's getComputedStyle values of every element that
// carries a data-oracle-id attribute, keyed by that id. The page is the stored HTML form's: its base
// style sheet and the default font family "system-ui, sans-serif", in a 1440 × 900 viewport.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

import { BASE } from './base_sheet.mjs';

const PROPERTIES = ['font-size', 'line-height', 'letter-spacing', 'color', 'font-weight', 'font-style',
  'text-align', 'white-space', 'text-transform', 'visibility',
  'border-top-width', 'border-right-width', 'border-bottom-width', 'border-left-width',
  'border-top-color', 'border-right-color', 'border-bottom-color', 'border-left-color',
  'padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'opacity', 'z-index'];

const fragments = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style data-base>' + BASE +
    '[data-hidden]{display:none!important}html{font-family:system-ui, sans-serif}body{background:#F2F2F2}' +
    '</style></head><body></body></html>');
  const result = await page.evaluate(({ fragments, properties }) => fragments.map((html) => {
    document.body.innerHTML = html;
    const values = {};
    for (const el of document.querySelectorAll('[data-oracle-id]')) {
      const cs = getComputedStyle(el);
      const v = {};
      for (const p of properties) v[p] = cs.getPropertyValue(p);
      values[el.getAttribute('data-oracle-id')] = v;
    }
    return values;
  }), { fragments, properties: PROPERTIES });
  process.stdout.write(JSON.stringify(result));
} finally {
  await browser.close();
}
