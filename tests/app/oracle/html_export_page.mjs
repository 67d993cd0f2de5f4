// The standalone HTML export in headless Chromium with the network blocked: the paint corpus page named on
// the command line is exported (olvik-probe html-export) and rendered (olvik-probe render); Chromium opens
// the export, every request that is not a data: URL is refused and counted, the fonts must all load, and
// its screenshot of the page must match our render within 2 % of pixels at threshold 0.1.
// Usage: node html_export_page.mjs OLVIK-PROBE PAGE.html; prints "N passed, M failed".
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [probe, source] = process.argv.slice(2);
const dir = mkdtempSync(join(tmpdir(), 'olvik-html-export-'));
const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run', '--font-render-hinting=none'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
const failures = [];
try {
  const exported = join(dir, 'export.html'), ours = join(dir, 'ours.png'), theirs = join(dir, 'chromium.png');
  execFileSync(probe, ['html-export', source, exported]);
  const [w, h] = execFileSync(probe, ['render', source, ours, '--scale', '1']).toString().trim().split(' ').map(Number);
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const refused = [];
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('data:') || url.startsWith('file:')) return route.continue();
    refused.push(url);
    return route.abort();
  });
  await page.goto('file://' + exported);
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].map((f) => f.status);
  });
  if (refused.length) failures.push(`requests outside the page: ${refused.join(', ')}`);
  if (fonts.some((s) => s !== 'loaded')) failures.push(`fonts not loaded: ${fonts.join(', ')}`);
  if (readFileSync(exported, 'utf8').includes('src="/')) failures.push('a picture kept its file path');
  await page.screenshot({ path: theirs, omitBackground: true, clip: { x: 0, y: 0, width: w, height: h } });
  const result = JSON.parse(execFileSync(probe, ['compare', ours, theirs, '--threshold', '0.1']).toString());
  const share = result.differing_share ?? result.share;
  if (!(share <= 0.02)) failures.push(`the export differs from our render in ${(100 * share).toFixed(2)} % of pixels`);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
for (const f of failures) console.log(f);
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
