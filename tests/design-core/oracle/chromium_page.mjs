// The one headless Chromium of an oracle run: runPage opens a page with the stored HTML form's 1440 × 900
// viewport, hands it to the given function, prints what that returns as JSON and closes the browser,
// whatever happens. baseDocument is a page of the form's base style sheet with more rules and a body.
import { createRequire } from 'node:module';

import { BASE } from './base_sheet.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

export function baseDocument(css, body = '') {
  return '<!doctype html><html><head><meta charset="utf-8"><style>' + BASE + css + '</style></head><body>' +
    body + '</body></html>';
}

// `browserArgs` go to Chromium's command line after the fixed ones.
export async function runPage(pageOptions, fn, browserArgs = []) {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run', ...browserArgs],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, ...pageOptions });
    process.stdout.write(JSON.stringify(await fn(page)));
  } finally {
    await browser.close();
  }
}
