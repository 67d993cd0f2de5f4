// The canvas on a real X desktop shows what the command-line render of the same page shows: the program
// opens cards.html in a 1440 × 900 window, the official MCP SDK client sets the camera at zoom 1, 2, 0.5
// and back to 1, and the screen's picture (`import -window root`) cropped to the artboard equals
// `olvik --render cards.html --scale Z` within 2/255 in every channel (at most 8 pixels 3/255 apart, none
// further). Then an agent's update_styles of one card changes no pixel outside that card's box grown by
// 3 px, its fading activity mark included.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_render_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { freshConfig } from './canvas_session.mjs';
import { boxOf, connectTools, frontWindow } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(243,239,231)';
const FAMILIES = ['DejaVu Sans', 'Liberation Serif', 'Inter'];
const SIZES = [12, 13, 15, 16, 18, 20, 24];
// 24 cards of text in three families at 12 to 24 px on an artboard of 800 × 440.
let cards = '';
for (let i = 0; i < 24; i += 1) {
  const family = FAMILIES[i % FAMILIES.length];
  const size = SIZES[i % SIZES.length];
  cards += `<div style="background-color: #ffffff; border: 1px solid #c8c8d4; border-radius: 8px; padding: 8px; ` +
    `display: flex; flex-direction: column; gap: 6px"><div style="height: 16px; border-radius: 4px; ` +
    `background-color: rgb(${(i * 53) % 256}, ${(i * 97) % 256}, 200)"></div>` +
    `<p style="margin: 0; font-family: '${family}'; font-size: ${size}px; color: #333333">Card ${i + 1} Hamburg</p></div>`;
}
const PAGE = '<!doctype html>\n<html>\n<body style="margin: 0">\n' +
  '<div data-name="Cards" style="width: 800px; height: 440px; display: grid; grid-template-columns: repeat(6, 1fr); ' +
  `grid-auto-rows: 1fr; gap: 10px; padding: 10px; box-sizing: border-box; background-color: ${BOARD}">` +
  cards + '</div>\n</body>\n</html>\n';
const [W, H] = [800, 440];

const config = freshConfig('render', PAGE);
const page = join(config, 'page.html');

// A picture's rectangle as raw 8-bit RGB.
const rgb = (picture, x, y, w, h) => execFileSync('convert', [picture, '-crop', `${w}x${h}+${x}+${y}`, '+repage',
  '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 28 });
// The render of the page at `scale`, as the command line writes it.
function rendered(scale) {
  const out = join(config, `render-${scale}.png`);
  execFileSync(program, ['--render', page, out, '--scale', String(scale)],
    { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config } });
  return out;
}
// How the two pixel runs differ: pixels over 2/255 apart in a channel, over 3/255, the most, the first.
function difference(a, b, width) {
  let over2 = 0, over3 = 0, most = 0, first = null;
  for (let i = 0; i + 2 < a.length; i += 3) {
    const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
    most = Math.max(most, d);
    if (d > 2) over2 += 1;
    if (d > 3) {
      over3 += 1;
      if (!first) first = [(i / 3) % width, Math.floor(i / 3 / width)];
    }
  }
  return { over2, over3, most, first };
}

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' }, args: [page] });
try {
  const { window } = await frontWindow(instance);
  run('xdotool', 'windowsize', '--sync', window, '1440', '900');
  const { client, call } = await connectTools(instance, 'x11-canvas-render');
  // The page opens as a frame of the body holding the artboard.
  const tree = await call('get_tree', { depth: 3 });
  const find = (nodes) => nodes.map((n) => (n.name === 'Cards' ? n : find(n.children ?? []))).find(Boolean);
  const board = find(tree.data.nodes);
  assert.ok(board, `no artboard named Cards: ${JSON.stringify(tree).slice(0, 400)}`);
  const card = board.children[7];
  let at1 = null;
  for (const zoom of [1, 2, 0.5, 1]) {
    // Clear of the tool strip at the canvas's left.
    await call('set_viewport', { zoom, pan_x: 80, pan_y: 40, activate: true });
    // The pointer off the canvas, so that no hover outline covers the artboard, and the frames settled.
    run('xdotool', 'mousemove', '--window', window, '2', '2');
    await sleep(1500);
    const picture = shoot(`zoom-${zoom}`);
    const [bx, by, bw, bh] = boxOf(picture, BOARD);
    // The artboard's whole width and height, or what of it the canvas shows.
    assert.ok(bw <= W * zoom && bh <= H * zoom && bw >= Math.min(W * zoom, 600) && bh >= Math.min(H * zoom, 400),
      `the artboard on the screen at zoom ${zoom}: ${bw} × ${bh}`);
    if (zoom <= 1) assert.deepEqual([bw, bh], [W * zoom, H * zoom], `the whole artboard at zoom ${zoom}`);
    const render = rendered(zoom);
    const [rx, ry] = [board.box_on_canvas.x * zoom, board.box_on_canvas.y * zoom];
    const d = difference(rgb(picture, bx, by, bw, bh), rgb(render, rx, ry, bw, bh), bw);
    assert.ok(d.over3 === 0 && d.over2 <= 8,
      `zoom ${zoom}: ${d.over2} pixels over 2/255, ${d.over3} over 3/255 (the most ${d.most}, the first at ${d.first})`);
    process.stdout.write(`zoom ${zoom}: ${bw} × ${bh}, ${d.over2} pixels over 2/255, the most ${d.most}\n`);
    at1 = { picture, bx, by };
  }

  // One card written by the agent: what changes lies inside its box grown by 3 px.
  const { picture: before, bx, by } = at1;
  const box = card.box_on_canvas;
  const cx = bx + (box.x - board.box_on_canvas.x), cy = by + (box.y - board.box_on_canvas.y);
  const grown = [cx - 3, cy - 3, box.width + 6, box.height + 6];
  await call('update_styles', { updates: [{ node_ids: [card.id], styles: { 'background-color': '#ffe6c8' } }] });
  for (const [name, wait] of [['marked', 150], ['faded', 2500]]) {
    await sleep(wait);
    const after = shoot(`edited-${name}`);
    // The whole canvas around the artboard, 60 px beyond it on every side.
    const [x0, y0, w, h] = [bx - 30, by - 30, W + 60, H + 60];
    const a = rgb(before, x0, y0, w, h), b = rgb(after, x0, y0, w, h);
    let inside = 0, outside = 0, first = null;
    for (let i = 0; i + 2 < a.length; i += 3) {
      if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
      const x = x0 + (i / 3) % w, y = y0 + Math.floor(i / 3 / w);
      if (x >= grown[0] && x < grown[0] + grown[2] && y >= grown[1] && y < grown[1] + grown[3]) {
        inside += 1;
      } else {
        outside += 1;
        if (!first) first = [x, y];
      }
    }
    assert.ok(inside > 0, `the edit shows (${name})`);
    assert.equal(outside, 0, `pixels changed outside the card's box (${name}), the first at ${first}`);
  }
  await client.close();
  process.stdout.write('canvas against the render on X: every step held\n');
} finally {
  await instance.stop();
}
