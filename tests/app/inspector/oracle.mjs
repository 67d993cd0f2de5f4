// The Design panel's writes against headless Chromium: node oracle.mjs OLVIK_UI_SCRIPT DATA_FOLDER
// Each case opens a fixture in the `inspector` target, gives the panel real input (typing into Fields,
// scrubbing captions, picking popups), then reads back what it wrote. Chromium must take every written
// declaration (`style.setProperty` keeps it), and lay out the HTML export with every probe's border box
// where Olvik's layout has it, within half a pixel. Cases with `paint` would also compare pictures.
// Prints one line per case and exits 1 when any fails.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';

// Later sections add their rows here. Options beside the steps: `panel` runs them on the whole Design
// panel instead of the core's Fields; `computed` names computed values Chromium must give a probe;
// `artboard` is the [width, height] of the one new top-level box the steps make, whose font family
// must compute to `family`.
const CASES = [
  {
    name: 'a colour with alpha typed into Fill',
    fixture: 'flex.html',
    steps: ['select hug', 'color fill #ff000080'],
    computed: { hug: { 'background-color': 'rgba(255, 0, 0, 0.5)' } },
    depth: 1,
  },
  {
    name: 'the Desktop preset',
    fixture: 'flex.html',
    panel: true,
    steps: ['click preset-Desktop'],
    artboard: [1440, 1024],
    family: 'system-ui, sans-serif',
    depth: 1,
  },
  {
    name: 'padding by its two axes',
    fixture: 'flex.html',
    steps: ['select hug', 'color pad-x 12', 'color pad-y 8'],
    expect: { hug: ['padding: 8px 12px'] },
    depth: 2,
  },
  {
    name: 'W typed on a Hug child',
    fixture: 'flex.html',
    steps: ['select hug', 'color w 120'],
    expect: { hug: ['width: 120px'] },
    depth: 1,
  },
  {
    name: 'gap as row and column',
    fixture: 'flex.html',
    steps: ['select board', 'color gap "8 16"'],
    expect: { board: ['gap: 8px 16px'] },
    depth: 1,
  },
  {
    // Under "Mixed" the drag starts from the first node's number and gives every node the same value.
    name: 'W scrubbed from its caption under Mixed',
    fixture: 'flex.html',
    steps: ['select box tail', 'scrub w 40'],
    expect: { box: ['width: 100px'], tail: ['width: 100px'] },
    depth: 1,
  },
];

const [script, data] = process.argv.slice(2);
if (!script || !data) {
  process.stderr.write('usage: node oracle.mjs OLVIK_UI_SCRIPT DATA_FOLDER\n');
  process.exit(2);
}

// The answers of the script's steps, by step text.
function run(fixture, steps, panel) {
  const all = [...steps.map(String), 'dump styles', 'dump boxes', 'dump undo', 'dump export'];
  const before = ['dump styles'];
  const text = [...before, ...all].join('; ');
  const out = execFileSync(script, ['--target', 'inspector', ...(panel ? [] : ['--core']), '--fake-clock',
    '--open', path.join(data, fixture), '--run', text], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
  const lines = out.split('\n').filter((line) => line.startsWith('{')).map((line) => JSON.parse(line));
  const failed = lines.find((line) => line.error);
  if (failed) throw new Error(`step ${failed.step} (${failed.do}): ${failed.error}`);
  const results = lines.filter((line) => line.step !== undefined);
  return {
    before: results[0].result,
    styles: results[results.length - 4].result,
    boxes: results[results.length - 3].result,
    undo: results[results.length - 2].result,
    page: results[results.length - 1].result,
  };
}

function declarations(text) {
  const out = new Map();
  for (const part of (text || '').split(/;\s*/)) {
    const colon = part.indexOf(':');
    if (colon > 0) out.set(part.slice(0, colon).trim(), part.slice(colon + 1).trim());
  }
  return out;
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
let failures = 0;
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  for (const c of CASES) {
    const problems = [];
    try {
      const got = run(c.fixture, c.steps, c.panel);
      // What the case wrote: the declarations new or changed since the fixture was opened.
      const written = [];
      for (const [probe, text] of Object.entries(got.styles)) {
        const was = declarations(got.before[probe]);
        for (const [name, value] of declarations(text)) {
          if (was.get(name) !== value) written.push([probe, name, value]);
        }
        for (const wanted of (c.expect || {})[probe] || []) {
          if (!text.includes(wanted)) problems.push(`${probe} lacks "${wanted}" in "${text}"`);
        }
      }
      if (c.depth !== undefined && got.undo.depth !== c.depth) problems.push(`undo depth ${got.undo.depth}, not ${c.depth}`);
      if (written.length === 0 && !c.artboard) problems.push('nothing was written');
      await page.setContent('<!doctype html><div id=probe></div>');
      const refused = await page.evaluate((list) => list.filter(([, name, value]) => {
        const element = document.getElementById('probe');
        element.removeAttribute('style');
        element.style.setProperty(name, value);
        return element.style.getPropertyValue(name) === '';
      }), written);
      for (const [probe, name, value] of refused) problems.push(`Chromium refuses ${probe}'s "${name}: ${value}"`);

      await page.setContent(got.page);
      const boxes = await page.evaluate(() => {
        const out = {};
        for (const element of document.querySelectorAll('[data-probe]')) {
          const root = element.closest('body > *');
          const r = element.getBoundingClientRect();
          const o = root.getBoundingClientRect();
          out[element.dataset.probe] = [r.x - o.x, r.y - o.y, r.width, r.height];
        }
        return out;
      });
      const computed = await page.evaluate((wanted) => {
        const out = [];
        for (const [probe, values] of Object.entries(wanted)) {
          const element = document.querySelector(`[data-probe="${probe}"]`);
          for (const [name, value] of Object.entries(values)) {
            const theirs = element ? getComputedStyle(element).getPropertyValue(name) : '(no element)';
            if (theirs !== value) out.push(`${probe}'s ${name} computes to "${theirs}", not "${value}"`);
          }
        }
        return out;
      }, c.computed || {});
      problems.push(...computed);
      if (c.artboard) {
        const roots = await page.evaluate(() => [...document.querySelectorAll('body > *')]
          .filter((e) => !e.hasAttribute('data-probe') && !e.querySelector('[data-probe]'))
          .map((e) => ({ w: e.getBoundingClientRect().width, h: e.getBoundingClientRect().height,
            family: getComputedStyle(e).fontFamily })));
        const made = roots.filter((r) => Math.abs(r.w - c.artboard[0]) <= 0.5 && Math.abs(r.h - c.artboard[1]) <= 0.5);
        if (made.length !== 1) problems.push(`the export has ${made.length} new ${c.artboard.join('×')} boxes: ${JSON.stringify(roots)}`);
        else if (c.family && made[0].family !== c.family) problems.push(`its font family computes to "${made[0].family}"`);
      }
      for (const [probe, box] of Object.entries(got.boxes)) {
        const theirs = boxes[probe];
        if (!theirs) {
          problems.push(`the export has no ${probe}`);
          continue;
        }
        if (box.some((v, i) => Math.abs(v - theirs[i]) > 0.5)) {
          problems.push(`${probe}: Olvik [${box.join(', ')}], Chromium [${theirs.join(', ')}]`);
        }
      }
    } catch (error) {
      problems.push(String(error.message || error));
    }
    if (problems.length) failures += 1;
    process.stdout.write(`${problems.length ? 'FAIL' : 'ok  '} ${c.name}${problems.map((p) => `\n     ${p}`).join('')}\n`);
  }
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
