// Reads a JSON list of HTML fragments from the file named on the command line and prints, as a JSON
// list (one object per fragment), headless Chromium's getComputedStyle values of every element that
// carries a data-oracle-id attribute, keyed by that id. The page is the stored HTML form's: its base
// style sheet and the default font family "system-ui, sans-serif", in a 1440 × 900 viewport.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const BASE = '*,::before,::after{box-sizing:border-box;margin:0;padding:0;border:0 solid}html{line-height:normal;-webkit-text-size-adjust:100%;-webkit-font-smoothing:antialiased;text-rendering:optimizeLegibility}body{margin:0}h1,h2,h3,h4,h5,h6{font-size:inherit;font-weight:inherit}b,strong{font-weight:700}i,em{font-style:italic}small{font-size:80%}code,kbd,samp,pre{font-family:ui-monospace,SFMono-Regular,Menlo,monospace;font-size:1em}pre{white-space:pre}a{color:inherit;text-decoration:inherit}button,input,select,textarea{font:inherit;color:inherit;letter-spacing:inherit;background-color:transparent}button{text-align:center}img,svg,video,canvas{display:block}ul,ol{list-style:none}hr{height:0;color:inherit;border-top-width:1px}table{border-collapse:collapse}';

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
