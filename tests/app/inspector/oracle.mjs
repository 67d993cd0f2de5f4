// The Design panel's writes against headless Chromium: node oracle.mjs OLVIK_UI_SCRIPT DATA_FOLDER
// Each case opens a fixture in the `inspector` target, gives the panel real input (typing into Fields,
// scrubbing captions, picking popups), then reads back what it wrote. Chromium must take every written
// declaration (`style.setProperty` keeps it), and lay out the HTML export with every probe's border box
// where Olvik's layout has it, within half a pixel. Cases with `paint` also compare the first top-level
// layer rendered by Olvik with Chromium's screenshot of it, as the paint oracle does: a pixel differs when
// a channel, both flattened onto white, is more than `threshold` apart; at most `share` of them may.
// Prints one line per case and exits 1 when any fails.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { LAYOUT_CASES } from './layout_cases.mjs';
import { POSITION_CASES } from './position_cases.mjs';
import { TEXT_CASES } from './text_cases.mjs';
import { STROKE_CASES } from './stroke_cases.mjs';

// Later sections add their rows here. Options beside the steps: `panel` runs them on the whole Design
// panel instead of the core's Fields; `computed` names computed values Chromium must give a probe;
// `artboard` is the [width, height] of the one new top-level box the steps make, whose font family
// must compute to `family`; `paint: {threshold, share}` compares the pictures; `untransformed` names probes
// measured in Chromium with their rotation, scale and transform off (the layout box, which Olvik's boxes
// give); `fonts` gives the design the machine's installed families; `lines` and `ellipsis` check the line
// boxes of a probe's text, and `middles` where its lines sit in its box; `attributes` says the steps write
// attributes (a vector's paint), not declarations.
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
  {
    name: 'Fill typed as hex',
    fixture: 'flex.html',
    steps: ['select box', 'color fill #3B82F6'],
    expect: { box: ['background-color: #3B82F6'] },
    depth: 1,
    paint: { threshold: 0.1, share: 0.005 },
  },
];

// The Fill section's rows: each kind with 2 to 5 stops turned to 0°, 45°, 90° and 210° by the angle input
// on a 400×100 box, a stop added and one removed, a gradient added over a solid colour; each against
// Chromium's screenshot of the export.
const FILL_PAINT = { threshold: 0.1, share: 0.01 };
const FILL_STOPS = {
  2: '#FF0000, #0000FF',
  3: '#FF0000, #00FF00 40%, #0000FF',
  5: '#FF0000 10%, #FFCC00, #00FF00 50%, rgba(0, 0, 255, 0.5) 70%, #000000',
};
const fillBox = (image, extra = '') =>
  `<div data-probe="box" style="width: 400px; height: 100px; background-image: ${image}${extra}"></div>`;
const typeAngle = (angle) => ['select box', 'click fill-angle-0', 'key secondary-a', `type ${angle}`, 'key enter'];
for (const [stops, list] of Object.entries(FILL_STOPS)) {
  for (const angle of [0, 45, 90, 210]) {
    CASES.push({
      name: `a linear gradient of ${stops} stops turned to ${angle}°`,
      panel: true,
      html: fillBox(`linear-gradient(10deg, ${list})`),
      steps: typeAngle(angle),
      expect: { box: [`linear-gradient(${angle}deg, `] },
      depth: 1,
      paint: FILL_PAINT,
    });
    if (stops !== '3') {
      CASES.push({
        name: `a conic gradient of ${stops} stops turned to ${angle}°`,
        panel: true,
        html: fillBox(`conic-gradient(from 10deg, ${list})`),
        steps: typeAngle(angle),
        expect: { box: [angle === 0 ? 'conic-gradient(' : `conic-gradient(from ${angle}deg, `] },
        depth: 1,
        paint: FILL_PAINT,
      });
    }
  }
  CASES.push({
    name: `a radial gradient of ${stops} stops with a stop added`,
    panel: true,
    html: fillBox(`radial-gradient(${list})`),
    steps: ['select box', 'click add-stop-0'],
    expect: { box: ['radial-gradient('] },
    depth: 1,
    paint: FILL_PAINT,
  });
}
CASES.push({
  name: 'a stop removed from three',
  panel: true,
  html: fillBox(`linear-gradient(90deg, ${FILL_STOPS[3]})`),
  steps: ['select box', 'click remove-stop-0-1'],
  expect: { box: ['linear-gradient(90deg, #FF0000, #0000FF)'] },
  depth: 1,
  paint: FILL_PAINT,
});
CASES.push({
  name: 'a linear gradient added from the menu',
  panel: true,
  html: fillBox('none', '; background-color: #3366FF'),
  steps: ['select box', 'click add-fill', 'menu Linear gradient'],
  expect: { box: ['linear-gradient(#000000 0%, #FFFFFF 100%)'] },
  depth: 1,
  paint: FILL_PAINT,
});

// The Effects section's rows: drop and inner shadows given offsets, blurs, spreads and alphas through
// their inputs and picker, a text shadow, each filter at its default, a background blur over a pattern;
// each against Chromium's screenshot of the export. The box sits in a padded white frame, the top-level
// layer both pictures show, so that its shadow and blur are inside them.
const EFFECT_PAINT = { threshold: 0.1, share: 0.01 };
const effectFrame = (inner, frame = 'background-color: #FFFFFF') =>
  `<div style="width: 240px; height: 140px; padding: 30px; ${frame}">${inner}</div>`;
const effectBox = (style, fill = 'background-color: #3366FF') =>
  effectFrame(`<div data-probe="box" style="width: 160px; height: 60px; margin: 10px; ${fill}; ${style}"></div>`);
const typeInto = (id, text) => [`click ${id}`, 'key secondary-a', `type ${text}`, 'key enter'];
const pickColor = (row, color) => [`click color-picker-effect-${row}`, 'click color-hex', 'key secondary-a',
  `type "${color}"`, 'key enter', 'key escape'];
const SHADOW_START = [0, 4, 12, 0];
const shadowCase = (inset, [x, y, blur, spread], alpha) => {
  const steps = ['select box', ...(inset ? ['pick effect-type-0 "Inner shadow"'] : [])];
  let depth = inset ? 1 : 0;
  [x, y, blur, spread].forEach((value, k) => {
    steps.push(...typeInto(`effect-input-0-${k}`, value));
    if (value !== SHADOW_START[k]) depth += 1;
  });
  steps.push(...pickColor(0, `rgba(0, 0, 0, ${alpha})`));
  depth += 1;
  return {
    name: `${inset ? 'an inner' : 'a drop'} shadow of ${x} ${y} ${blur} ${spread} at alpha ${alpha}`,
    panel: true,
    html: effectBox('box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12)'),
    steps,
    expect: { box: [`box-shadow: ${inset ? 'inset ' : ''}${x}px ${y}px ${blur}px`] },
    depth,
    paint: EFFECT_PAINT,
  };
};
for (const [values, alpha] of [[[6, 6, 0, 0], 0.25], [[0, 8, 24, 0], 0.5], [[-8, 4, 10, 6], 1], [[10, -6, 30, -4], 0.6]])
  CASES.push(shadowCase(false, values, alpha));
for (const [values, alpha] of [[[4, 4, 8, 0], 0.5], [[-6, 0, 16, 4], 0.8], [[0, 10, 2, -2], 1]])
  CASES.push(shadowCase(true, values, alpha));
CASES.push({
  name: 'a drop shadow added from the menu',
  panel: true,
  html: effectBox(''),
  steps: ['select box', 'click add-effect', 'menu Drop shadow'],
  expect: { box: ['box-shadow: 0px 4px 12px rgba(0, 0, 0, 0.12)'] },
  depth: 1,
  paint: EFFECT_PAINT,
});
CASES.push({
  name: 'a text shadow added and moved',
  panel: true,
  html: effectFrame('<p data-probe="words" style="margin: 20px; font-size: 40px; font-weight: 700; color: #222222">Shadow</p>'),
  steps: ['select words', 'click add-effect', 'menu Drop shadow', ...typeInto('effect-input-0-1', 3),
    ...typeInto('effect-input-0-2', 2), ...pickColor(0, 'rgba(255, 0, 0, 0.6)')],
  expect: { words: ['text-shadow: 0px 3px 2px rgba(255, 0, 0, 0.6)'] },
  depth: 4,
  paint: EFFECT_PAINT,
});
const RAINBOW = 'background-image: linear-gradient(90deg, #FF0000, #FFCC00, #00CC66, #3366FF)';
for (const [label, written] of [['Layer blur', 'blur(4px)'], ['Brightness', 'brightness(110%)'],
  ['Contrast', 'contrast(110%)'], ['Saturation', 'saturate(120%)'], ['Grayscale', 'grayscale(100%)'],
  ['Hue rotate', 'hue-rotate(90deg)'], ['Invert', 'invert(100%)'], ['Sepia', 'sepia(100%)']]) {
  CASES.push({
    name: `${label} added at its default`,
    panel: true,
    html: effectBox('', RAINBOW),
    steps: ['select box', 'click add-effect', `menu ${label}`],
    expect: { box: [`filter: ${written}`] },
    depth: 1,
    paint: EFFECT_PAINT,
  });
}
CASES.push({
  name: 'Opacity picked in a filter row',
  panel: true,
  html: effectBox('', RAINBOW),
  steps: ['select box', 'click add-effect', 'menu Brightness', 'pick effect-type-0 Opacity'],
  expect: { box: ['filter: opacity(50%)'] },
  depth: 2,
  paint: EFFECT_PAINT,
});
CASES.push({
  name: 'a background blur over a pattern',
  panel: true,
  html: effectBox('', 'background-color: rgba(255, 255, 255, 0.3)').replace('background-color: #FFFFFF',
    'background-image: repeating-linear-gradient(45deg, #000000 0px, #000000 6px, #FFFFFF 6px, #FFFFFF 12px)'),
  steps: ['select box', 'click add-effect', 'menu Background blur'],
  expect: { box: ['backdrop-filter: blur(12px)'] },
  depth: 1,
  paint: EFFECT_PAINT,
});

const [script, data, group] = process.argv.slice(2);
if (!script || !data) {
  process.stderr.write('usage: node oracle.mjs OLVIK_UI_SCRIPT DATA_FOLDER [layout|position|text|stroke]\n');
  process.exit(2);
}
// The sections with many rows run theirs as tests of their own.
const GROUPS = { layout: LAYOUT_CASES, position: POSITION_CASES, text: TEXT_CASES, stroke: STROKE_CASES };
const RUN = GROUPS[group] || CASES;

// The answers of the script's steps, by step text.
function run(fixture, steps, panel, picture, fonts) {
  const all = [...steps.map(String), ...(picture ? [`dump picture ${picture}`] : []), 'dump lines', 'dump styles',
    'dump boxes', 'dump undo', 'dump export'];
  const before = ['dump styles', 'dump boxes'];
  const text = [...before, ...all].join('; ');
  const out = execFileSync(script, ['--target', 'inspector', ...(panel ? [] : ['--core']), ...(fonts ? ['--fonts'] : []), '--fake-clock',
    '--open', fixture, '--run', text], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
  const lines = out.split('\n').filter((line) => line.startsWith('{')).map((line) => JSON.parse(line));
  const failed = lines.find((line) => line.error);
  if (failed) throw new Error(`step ${failed.step} (${failed.do}): ${failed.error}`);
  const results = lines.filter((line) => line.step !== undefined);
  return {
    before: results[0].result,
    boxes_before: results[1].result,
    lines: results[results.length - 5].result,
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
  for (const c of RUN) {
    const problems = [];
    const scratch = mkdtempSync(path.join(os.tmpdir(), 'inspector-oracle-'));
    try {
      const picture = c.paint ? path.join(scratch, 'olvik.png') : null;
      // A case's own page is written beside its picture.
      const fixture = c.fixture ? path.join(data, c.fixture) : path.join(scratch, 'page.html');
      if (c.html) writeFileSync(fixture, c.html);
      const got = run(fixture, c.steps, c.panel, picture, c.fonts);
      // What the case wrote: the declarations new or changed since the fixture was opened.
      const written = [];
      let removed = 0;
      for (const [probe, text] of Object.entries(got.styles)) {
        const was = declarations(got.before[probe]);
        const now = declarations(text);
        for (const [name, value] of now) {
          if (was.get(name) !== value) written.push([probe, name, value]);
        }
        for (const name of was.keys()) if (!now.has(name)) removed += 1;
        for (const wanted of (c.expect || {})[probe] || []) {
          if (!text.includes(wanted)) problems.push(`${probe} lacks "${wanted}" in "${text}"`);
        }
      }
      if (c.depth !== undefined && got.undo.depth !== c.depth) problems.push(`undo depth ${got.undo.depth}, not ${c.depth}`);
      if (written.length === 0 && removed === 0 && !c.artboard && !c.attributes) problems.push('nothing was written');
      await page.setContent('<!doctype html><div id=probe></div>');
      const refused = await page.evaluate((list) => list.filter(([, name, value]) => {
        const element = document.getElementById('probe');
        element.removeAttribute('style');
        element.style.setProperty(name, value);
        return element.style.getPropertyValue(name) === '';
      }), written);
      for (const [probe, name, value] of refused) problems.push(`Chromium refuses ${probe}'s "${name}: ${value}"`);

      await page.setContent(got.page);
      const boxes = await page.evaluate((untransformed) => {
        // A turned or scaled probe is measured as laid out, as Olvik's boxes are.
        const kept = [];
        for (const probe of untransformed) {
          const element = document.querySelector(`[data-probe="${probe}"]`);
          if (!element) continue;
          kept.push([element, element.getAttribute('style')]);
          for (const name of ['rotate', 'scale', 'transform']) element.style.setProperty(name, 'none');
        }
        const out = {};
        for (const element of document.querySelectorAll('[data-probe]')) {
          const root = element.closest('body > *');
          const r = element.getBoundingClientRect();
          const o = root.getBoundingClientRect();
          out[element.dataset.probe] = [r.x - o.x, r.y - o.y, r.width, r.height];
        }
        // Turned back for the picture.
        for (const [element, style] of kept) element.setAttribute('style', style);
        return out;
      }, c.untransformed || []);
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
      // Line boxes of a probe's text (rects of its text on distinct lines), and text cut by its box.
      const lines = await page.evaluate(([wanted, cut]) => {
        const out = [];
        for (const [probe, count] of Object.entries(wanted)) {
          const element = document.querySelector(`[data-probe="${probe}"]`);
          const range = document.createRange();
          range.selectNodeContents(element);
          const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
          if (tops.size !== count) out.push(`${probe} has ${tops.size} line boxes in Chromium, not ${count}`);
        }
        for (const probe of cut) {
          const element = document.querySelector(`[data-probe="${probe}"]`);
          if (!(element.scrollWidth > element.clientWidth)) out.push(`${probe}'s text is not cut by its box`);
        }
        return out;
      }, [c.lines || {}, c.ellipsis || []]);
      problems.push(...lines);
      // Where the text sits in its box: the middle of each of Chromium's line boxes (its text rects on one
      // line) from the top of the probe's border box, against Olvik's lines, within a pixel.
      const middles = await page.evaluate((wanted) => {
        const out = {};
        for (const probe of wanted) {
          const element = document.querySelector(`[data-probe="${probe}"]`);
          const top = element.getBoundingClientRect().top;
          const range = document.createRange();
          range.selectNodeContents(element);
          const rows = new Map();
          for (const r of range.getClientRects()) {
            if (r.width === 0) continue;
            const key = Math.round(r.top);
            const row = rows.get(key) || { top: r.top, bottom: r.bottom };
            row.top = Math.min(row.top, r.top);
            row.bottom = Math.max(row.bottom, r.bottom);
            rows.set(key, row);
          }
          out[probe] = [...rows.values()].map((row) => (row.top + row.bottom) / 2 - top);
        }
        return out;
      }, c.middles || []);
      for (const [probe, theirs] of Object.entries(middles)) {
        const ours = got.lines[probe] || [];
        if (ours.length !== theirs.length || ours.some((v, i) => Math.abs(v - theirs[i]) > 1))
          problems.push(`${probe}'s lines sit at [${ours.map((v) => v.toFixed(1))}] in Olvik, [${theirs.map((v) => v.toFixed(1))}] in Chromium`);
      }
      if (c.artboard) {
        const roots = await page.evaluate(() => [...document.querySelectorAll('body > *')]
          .filter((e) => !e.hasAttribute('data-probe') && !e.querySelector('[data-probe]'))
          .map((e) => ({ w: e.getBoundingClientRect().width, h: e.getBoundingClientRect().height,
            family: getComputedStyle(e).fontFamily })));
        const made = roots.filter((r) => Math.abs(r.w - c.artboard[0]) <= 0.5 && Math.abs(r.h - c.artboard[1]) <= 0.5);
        if (made.length !== 1) problems.push(`the export has ${made.length} new ${c.artboard.join('×')} boxes: ${JSON.stringify(roots)}`);
        else if (c.family && made[0].family !== c.family) problems.push(`its font family computes to "${made[0].family}"`);
      }
      // Sizes Chromium must give, and boxes the steps must leave as they were.
      for (const [probe, size] of Object.entries(c.size || {})) {
        const theirs = boxes[probe] || [];
        size.forEach((v, i) => {
          if (v !== null && !(Math.abs(theirs[2 + i] - v) <= 0.5)) problems.push(`${probe}'s ${i ? 'height' : 'width'} is ${theirs[2 + i]} in Chromium, not ${v}`);
        });
      }
      for (const probe of c.keeps || []) {
        const was = got.boxes_before[probe];
        const theirs = boxes[probe];
        if (!was || !theirs || Math.abs(was[2] - theirs[2]) > 0.5 || Math.abs(was[3] - theirs[3]) > 0.5)
          problems.push(`${probe} was [${was}] before, Chromium lays it out as [${theirs}]`);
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
      if (c.paint) {
        const theirs = await page.locator('body > *').first().screenshot({ omitBackground: true });
        const ours = readFileSync(picture);
        const verdict = await page.evaluate(async ([a, b, threshold]) => {
          const pixels = async (b64) => {
            const image = new Image();
            image.src = `data:image/png;base64,${b64}`;
            await image.decode();
            const canvas = document.createElement('canvas');
            canvas.width = image.width;
            canvas.height = image.height;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            return context.getImageData(0, 0, image.width, image.height);
          };
          const x = await pixels(a);
          const y = await pixels(b);
          if (x.width !== y.width || x.height !== y.height) return { size: [x.width, x.height, y.width, y.height] };
          let differing = 0;
          for (let i = 0; i < x.data.length; i += 4) {
            let most = 0;
            for (let k = 0; k < 3; k++) {
              const on = (d) => (d.data[i + k] * d.data[i + 3] + 255 * (255 - d.data[i + 3])) / 255;
              most = Math.max(most, Math.abs(on(x) - on(y)) / 255);
            }
            if (most > threshold) differing += 1;
          }
          return { share: differing / (x.width * x.height) };
        }, [ours.toString('base64'), theirs.toString('base64'), c.paint.threshold]);
        // OLVIK_ORACLE_PICTURES=FOLDER keeps both pictures of a case whose pictures differ.
        if ((verdict.size || verdict.share > c.paint.share) && process.env.OLVIK_ORACLE_PICTURES) {
          const base = path.join(process.env.OLVIK_ORACLE_PICTURES, c.name.replace(/[^A-Za-z0-9]+/g, '-'));
          writeFileSync(`${base}-olvik.png`, ours);
          writeFileSync(`${base}-chromium.png`, theirs);
        }
        if (verdict.size) problems.push(`pictures differ in size: Olvik ${verdict.size[0]}×${verdict.size[1]}, Chromium ${verdict.size[2]}×${verdict.size[3]}`);
        else if (verdict.share > c.paint.share) problems.push(`${(verdict.share * 100).toFixed(2)} % of the pixels differ`);
      }
    } catch (error) {
      problems.push(String(error.message || error));
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
    // A known difference stays a fault: it is reported, and fails once it no longer shows, so that the
    // list only shrinks.
    if (c.known) {
      if (problems.length === 0) problems.push(`the known difference "${c.known}" is gone: drop it from the case`);
      else {
        process.stdout.write(`known ${c.name}: ${c.known}${problems.map((p) => `\n     ${p}`).join('')}\n`);
        continue;
      }
    }
    if (problems.length) failures += 1;
    process.stdout.write(`${problems.length ? 'FAIL' : 'ok  '} ${c.name}${problems.map((p) => `\n     ${p}`).join('')}\n`);
  }
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
