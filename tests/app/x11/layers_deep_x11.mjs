// A layer 30 levels deep on a real X desktop: an agent writes a chain of 30 frames around "Deepmost frame",
// and a frame of the same name at the top, through the official MCP SDK client; selecting each by MCP
// reveals its row. On the window's picture the deep row's name reads as the shallow row's does: its first
// word (eight characters, what the row keeps at least) in the same glyphs, left of the row's buttons, and
// the row is no blank highlighted band.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node layers_deep_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, sleep } from './desktop.mjs';
import { freshConfig } from './canvas_session.mjs';
import { connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });
const NAME = 'Deepmost frame';
const DEPTH = 30;

// The left panel's list: under the tab bar (40 px), the panel's header (36 px) and the pages panel (68 px).
const LIST_TOP = 40 + 36 + 68;
const PANEL_WIDTH = 248;
const ROW = 28;

// The window's picture as grey levels, one byte a pixel.
const picture = (name) => {
  const file = join(shots, `${name}.png`);
  const window = run('xdotool', 'getactivewindow');
  run('import', '-window', window, file);
  const [width, height] = run('identify', '-format', '%w %h', file).split(' ').map(Number);
  const grey = execFileSync('convert', [file, '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 1 << 26 });
  return { width, height, at: (x, y) => grey[y * width + x], file };
};

// The selected row of the list: the rows of the panel whose first pixels have the highlight's grey level
// `band`, as [top, bottom]; nothing when no row is highlighted.
const selectedRow = (shot, band) => {
  const rows = [];
  for (let y = LIST_TOP; y < shot.height; y += 1) if (Math.abs(shot.at(10, y) - band) <= 2) rows.push(y);
  if (rows.length < ROW / 2) return null;
  return [rows[0], rows[rows.length - 1]];
};

// The ink of the row's text: the columns of its middle 16 lines that hold a pixel far from the band's level,
// as a set of "x,y" offsets from the first inked column after the kind icon (the name's first glyph), and
// where that column is.
const nameInk = (shot, [top, bottom], band) => {
  const middle = Math.round((top + bottom) / 2);
  const inked = (x, y) => Math.abs(shot.at(x, y) - band) > 60;
  const columns = [];
  for (let x = 12; x < PANEL_WIDTH - 8; x += 1) {
    let any = false;
    for (let y = middle - 8; y <= middle + 8; y += 1) any = any || inked(x, y);
    columns.push(any);
  }
  // Clusters of inked columns: the depth cue and the chevron (if any), the kind icon (16 px), the name's
  // glyphs (gaps under 6 px), the buttons at the right end.
  const clusters = [];
  for (let i = 0; i < columns.length; i += 1) {
    if (!columns[i]) continue;
    const last = clusters[clusters.length - 1];
    if (last && i - last[1] < 6) last[1] = i;
    else clusters.push([i, i]);
  }
  return { clusters: clusters.map(([a, b]) => [a + 12, b + 12]), inked, middle };
};

// How many of the shallow name's inked pixels are not inked at `dx` in the deep row, and the other way.
const mismatch = (shot, shallow, deep, [from, to], dx) => {
  let differ = 0;
  let ink = 0;
  for (let x = from; x <= to; x += 1) {
    for (let dy = -8; dy <= 8; dy += 1) {
      const a = shallow.inked(x, shallow.middle + dy);
      const b = deep.inked(x + dx, deep.middle + dy);
      if (a) ink += 1;
      if (a !== b) differ += 1;
    }
  }
  return { differ, ink };
};

const config = freshConfig('layers-deep');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-layers-deep');
  let chain = `<div data-name="${NAME}" style="width: 40px; height: 40px; background-color: #c0c0f0"></div>`;
  for (let level = DEPTH; level >= 1; level -= 1) chain = `<div data-name="Level ${level}" style="padding: 1px">${chain}</div>`;
  await call('write_html', { html: chain });
  await call('write_html', { html: `<div data-name="${NAME}" style="width: 40px; height: 40px"></div>` });
  const tree = (await call('get_tree', { depth: DEPTH + 5 })).data.nodes;
  const shallow = tree.find((n) => n.name === NAME && n.children.length === 0);
  let deep = tree.find((n) => n.name === 'Level 1');
  let depth = 0;
  while (deep && deep.children.length) {
    deep = deep.children[0];
    depth += 1;
  }
  assert.ok(shallow, 'the shallow frame is listed');
  assert.equal(deep?.name, NAME);
  assert.equal(depth, DEPTH);
  run('xdotool', 'mousemove', '--window', window, '700', '600');

  // The shallow one first, at the top of the list: its row's grey level and its name's ink.
  await call('select_nodes', { node_ids: [shallow.id] });
  await sleep(800);
  const first = picture('shallow');
  const band = first.at(10, LIST_TOP + 1 + 6 + ROW / 2);
  const top = selectedRow(first, band);
  assert.ok(top, 'the shallow row is highlighted');
  const shallowInk = nameInk(first, top, band);
  // The name: every cluster after the kind icon (the first: a row without children has no chevron), up to
  // the buttons.
  const nameClusters = shallowInk.clusters.slice(1).filter(([a]) => a < PANEL_WIDTH - 48);
  assert.ok(nameClusters.length >= 1, `the shallow row's name shows (${JSON.stringify(shallowInk.clusters)})`);
  // Its first word: up to the first run of three columns without ink.
  const from = nameClusters[0][0];
  let to = from;
  for (let x = from, blank = 0; x < nameClusters[nameClusters.length - 1][1] && blank < 3; x += 1) {
    let any = false;
    for (let dy = -8; dy <= 8; dy += 1) any = any || shallowInk.inked(x, shallowInk.middle + dy);
    blank = any ? 0 : blank + 1;
    if (any) to = x;
  }
  const name = [from, to];
  assert.ok(to - from > 40, `the first word spans ${to - from} px`);

  // Then the deep one, revealed by MCP: its row is highlighted in view and holds the same glyphs.
  await call('select_nodes', { node_ids: [deep.id] });
  await sleep(1200);
  const second = picture('deep');
  const row = selectedRow(second, band);
  assert.ok(row, 'the revealed row is highlighted in view');
  const deepInk = nameInk(second, row, band);
  let best = null;
  for (let dx = -name[0] + 12; name[1] + dx < PANEL_WIDTH - 8; dx += 1) {
    const m = mismatch(second, shallowInk, deepInk, name, dx);
    if (!best || m.differ < best.differ) best = { ...m, dx };
  }
  assert.ok(best && best.ink > 40, 'the name has ink');
  assert.ok(best.differ <= best.ink * 0.05,
    `the deep row shows "${NAME.split(' ')[0]}" as the shallow row does: ${best.differ} of ${best.ink} pixels differ at +${best.dx} px`);
  assert.ok(best.dx > 0, 'the deep row is indented further');
  // Clear of the buttons and the scroll bar: the word ends left of the row's last 60 px.
  assert.ok(name[1] + best.dx < PANEL_WIDTH - 60, `the word ends at ${name[1] + best.dx} px, clear of the buttons`);
  await client.close();
  process.stdout.write(`layers panel on X: the ${DEPTH}-deep row reads "${NAME.split(' ')[0]}" (${best.differ}/${best.ink} px differ)\n`);
} finally {
  await instance.stop();
}
