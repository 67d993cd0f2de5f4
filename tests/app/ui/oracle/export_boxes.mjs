// Oracle: an HTML export in headless Chromium against Olvik's own layout. Chromium loads the exported
// page at 1440 px wide: its body must hold exactly the expected number of artboards, each 1440×1024, and
// every element marked `data-probe` is measured relative to its artboard. Each artboard's markup alone
// (the artboard marked as probe "artboard") then goes through `olvik --render FILE --boxes`, whose probe
// boxes, taken relative to the artboard's, must agree with Chromium's within 0.05 px.
// Usage: node export_boxes.mjs OLVIK PAGE.html ARTBOARDS; prints "ok" or the differences.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [olvik, file, wanted] = process.argv.slice(2);
const tolerance = 0.05;
const failures = [];
const dir = mkdtempSync(join(tmpdir(), 'olvik-workspace-export-'));

// Olvik's probe boxes of one page, relative to probe "artboard".
function olvik_probes(name, html) {
  const page = join(dir, `${name}.html`);
  writeFileSync(page, html);
  const env = { ...process.env, XDG_CONFIG_HOME: join(dir, 'config'), QT_QPA_PLATFORM: 'offscreen' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const boxes = join(dir, `${name}.json`);
  const run = spawnSync(olvik, ['--render', page, join(dir, `${name}.png`), '--boxes', boxes],
                        { env, encoding: 'utf8', timeout: 120000 });
  if (run.status !== 0) throw new Error(`olvik --render ${name}: status ${run.status}: ${run.stderr}`);
  const all = JSON.parse(readFileSync(boxes, 'utf8'));
  const origin = all.partboard;
  if (!origin) throw new Error(`olvik --render ${name}: no artboard among ${Object.keys(all).join(', ')}`);
  const out = {};
  for (const [key, [x, y, w, h]] of Object.entries(all)) {
    if (key.startsWith('p') && key !== 'partboard') out[key.slice(1)] = [x - origin[0], y - origin[1], w, h];
  }
  return out;
}

try {
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  let measured;
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto('file://' + file);
    if (errors.length) failures.push(`page errors: ${errors.join('; ')}`);
    measured = await page.evaluate(() => {
      const skip = new Set(['SCRIPT', 'STYLE', 'LINK', 'META', 'TEMPLATE']);
      const head = document.head.outerHTML;
      return [...document.body.children].filter((el) => !skip.has(el.tagName)).map((board) => {
        const origin = board.getBoundingClientRect();
        const probes = {};
        for (const el of board.querySelectorAll('[data-probe]')) {
          const r = el.getBoundingClientRect();
          probes[el.dataset.probe] = [r.x - origin.x, r.y - origin.y, r.width, r.height];
        }
        const alone = board.cloneNode(true);
        alone.setAttribute('data-probe', 'artboard');
        return { size: [origin.width, origin.height], probes,
                 html: `<!doctype html><html>${head}<body style="margin:0">${alone.outerHTML}</body></html>` };
      });
    });
  } finally {
    await browser.close();
  }
  const boards = measured.filter(({ size: [w, h] }) => w === 1440 && h === 1024);
  if (boards.length !== Number(wanted) || measured.length !== Number(wanted))
    failures.push(`the body holds ${measured.length} elements, ${boards.length} of them 1440×1024; wanted ${wanted}`);
  measured.forEach(({ probes, html }, i) => {
    const ours = olvik_probes(`artboard-${i}`, html);
    const keys = Object.keys(probes);
    if (keys.length === 0) failures.push(`artboard ${i} holds no probes`);
    if (Object.keys(ours).length !== keys.length)
      failures.push(`artboard ${i}: Chromium has probes ${keys.join(', ')}, Olvik ${Object.keys(ours).join(', ')}`);
    for (const key of keys) {
      const theirs = probes[key];
      const mine = ours[key];
      if (!mine) continue;
      if (theirs.some((v, k) => Math.abs(v - mine[k]) > tolerance))
        failures.push(`artboard ${i} probe ${key}: Chromium [${theirs.join(', ')}], Olvik [${mine.join(', ')}]`);
    }
  });
} catch (error) {
  failures.push(String(error));
} finally {
  if (!process.env.OLVIK_KEEP) rmSync(dir, { recursive: true, force: true });
}
console.log(failures.length ? failures.join('\n') : 'ok');
process.exit(failures.length ? 1 : 0);
