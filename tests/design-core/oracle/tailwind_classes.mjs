// Chromium's computed style of elements styled by declarations beside elements styled by Tailwind CSS v4
// classes, compiled in the page by the published browser build.
//
// Usage: node tailwind_classes.mjs <input.json>
// input.json: {"tailwind": path of the browser build, "theme": CSS custom property declarations,
//              "cases": [{"style", "classes"}, ...]}.
// Box shadows are compared without fully transparent zero layers.
// Output on stdout: {"diffs": [[{property, style, classes}, ...] per case]}.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const tailwind = readFileSync(input.tailwind, 'utf8');
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
await page.route('**/*', (route) => {
  if (route.request().url().includes('@tailwindcss/browser')) {
    return route.fulfill({ status: 200, contentType: 'text/javascript', body: tailwind });
  }
  if (route.request().url().startsWith('http://oracle.test/')) {
    return route.fulfill({ status: 200, contentType: 'text/html', body: html });
  }
  return route.abort();
});
const escape = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
let body = '<div id="ready" class="hidden"></div>';
input.cases.forEach((c, i) => {
  body += `<div class="relative flex w-[600px] h-[300px]"><div id="s${i}" style="${escape(c.style)}">x</div></div>`;
  body += `<div class="relative flex w-[600px] h-[300px]"><div id="c${i}" class="${escape(c.classes)}">x</div></div>`;
});
const html = `<!doctype html><html><head>
<script src="https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4"></script>
<style>:root { ${input.theme} }</style>
<style type="text/tailwindcss">@theme { ${input.theme} }</style>
</head><body>${body}</body></html>`;
await page.goto('http://oracle.test/');
await page.waitForFunction(() => getComputedStyle(document.getElementById('ready')).display === 'none');
const diffs = await page.evaluate((n) => {
  // Tailwind composes box-shadow with its ring and inset layers, transparent when unused.
  const shadow = (v) => v.split(/,(?![^(]*\))/).map((x) => x.trim())
    .filter((x) => x !== 'rgba(0, 0, 0, 0) 0px 0px 0px 0px').join(', ') || 'none';
  const out = [];
  for (let i = 0; i < n; ++i) {
    const s = getComputedStyle(document.getElementById(`s${i}`));
    const c = getComputedStyle(document.getElementById(`c${i}`));
    const d = [];
    for (let k = 0; k < s.length; ++k) {
      const name = s[k];
      if (name.startsWith('--')) continue;
      let a = s.getPropertyValue(name);
      let b = c.getPropertyValue(name);
      if (name === 'box-shadow') [a, b] = [shadow(a), shadow(b)];
      if (a !== b) d.push({ property: name, style: a, classes: b });
    }
    out.push(d);
  }
  return out;
}, input.cases.length);
await browser.close();
process.stdout.write(JSON.stringify({ diffs }));
