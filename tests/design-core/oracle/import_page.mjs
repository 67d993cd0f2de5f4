// Chromium's computed values of the elements of whole pages at 1440 by 900, for the import oracle; a
// page loading the Tailwind CSS browser build gets the npm package's own file for that request.
//
// Usage: node import_page.mjs <input.json>
// input.json: {"props": [name, ...], "tailwind": path of the browser build, "pages": [{"html", "ids"}]}.
// Output on stdout: one object per page, from each id to {name: getComputedStyle(element)[name]}.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const tailwind = readFileSync(input.tailwind, 'utf8');
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.route('**/*', (route) => {
  if (route.request().url().includes('@tailwindcss/browser')) {
    return route.fulfill({ status: 200, contentType: 'text/javascript', body: tailwind });
  }
  return route.abort();
});
const out = [];
for (const p of input.pages) {
  await page.goto('about:blank');
  await page.setContent(p.html, { waitUntil: 'load' });
  if (p.html.includes('@tailwindcss/browser')) {
    await page.waitForFunction(() => Array.from(document.querySelectorAll('style')).some((s) => s.textContent.includes('--spacing')));
  }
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
