// Whether any script of local pages runs in Chromium: each page is loaded from its file, then every
// element is hovered, focused and clicked and every form submitted (links and forms that would leave the
// page for a real address are held back). A dialog (alert, confirm, prompt) or a console line starting
// "ran:" counts as script that ran.
//
// Usage: node chromium_no_script.mjs <input.json>
// input.json: [absolute path of a page, ...]
// Output on stdout: for each page, in order, the messages of the dialogs and console lines seen, as a
// JSON array of arrays of strings.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const files = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const out = [];
for (const file of files) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  await context.route('**/*', (route) => {
    const url = route.request().url();
    return url.startsWith('file:') || url.startsWith('data:') ? route.continue() : route.abort();
  });
  const page = await context.newPage();
  const ran = [];
  page.on('dialog', (dialog) => {
    ran.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  page.on('console', (message) => {
    if (message.text().startsWith('ran:')) ran.push(message.text());
  });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await page.waitForTimeout(200);
  await page.evaluate(async () => {
    const leaves = (url) => {
      try {
        return /^(https?|file):$/.test(new URL(url, location.href).protocol);
      } catch {
        return false;
      }
    };
    document.addEventListener('click', (event) => {
      const link = event.target.closest ? event.target.closest('a') : null;
      if (!link) return;
      const href = typeof link.href === 'string' ? link.href : link.href.baseVal;
      if (leaves(href)) event.preventDefault();
    }, true);
    document.addEventListener('submit', (event) => {
      const action = (event.submitter && event.submitter.formAction) || event.target.action;
      if (leaves(action)) event.preventDefault();
    }, true);
    const pause = () => new Promise((resolve) => setTimeout(resolve, 5));
    for (const element of Array.from(document.querySelectorAll('body *'))) {
      for (const type of ['mouseover', 'mouseenter', 'mousedown', 'mouseup']) {
        element.dispatchEvent(new MouseEvent(type, { bubbles: true }));
      }
      if (typeof element.focus === 'function') element.focus();
      if (typeof element.click === 'function') element.click();
      else element.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      await pause();
    }
    for (const form of Array.from(document.forms)) {
      try {
        form.requestSubmit();
      } catch {}
      await pause();
    }
  }).catch(() => {});
  await page.waitForTimeout(300);
  out.push(ran);
  await context.close();
}
await browser.close();
process.stdout.write(JSON.stringify(out));
