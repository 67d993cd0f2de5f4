// Headless Chromium as the sign-in's browser: opens the address given on the command line, follows the
// service's redirect back to the program's listener, and prints as JSON the final address, the status of
// the listener's answer, its content type, the page's text and every response Chromium got.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  const responses = [];
  page.on('response', (r) => responses.push({ url: r.url(), status: r.status() }));
  const last = await page.goto(process.argv[2], { waitUntil: 'load' });
  const text = await page.evaluate(() => document.body.innerText);
  process.stdout.write(JSON.stringify({
    url: page.url(), status: last.status(), type: last.headers()['content-type'], text, responses,
  }));
} finally {
  await browser.close();
}
