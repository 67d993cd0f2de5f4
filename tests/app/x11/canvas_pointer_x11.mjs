// Selecting on the canvas with real pointer input on a real X desktop: the program with a document key
// in the desktop keyring, New Design, a page of an artboard with nested frames and a loose frame written
// by an agent through the official MCP SDK client; then xdotool's click, Shift-click, double-click and a
// marquee drag, each followed by get_selection naming the layers selected; and the screen's picture
// (`import -window root`) showing the selection's outline and its white handles with accent borders.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_pointer_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
// Board 400 × 260 with padding 20: Group (160 × 120, padding 10: A and B, 50 × 50 each) and C (80 × 80);
// Loose, a named empty frame to its right.
const PAGE = '<div data-name="Board" style="width: 400px; height: 260px; padding: 20px; display: flex; gap: 20px; ' +
  'align-items: flex-start; background-color: rgb(250, 20, 200)">' +
  '<div data-name="Group" style="width: 160px; height: 120px; padding: 10px; display: flex; gap: 10px; ' +
  'align-items: flex-start; background-color: #dde4f4">' +
  '<div data-name="A" style="width: 50px; height: 50px; background-color: #30a040"></div>' +
  '<div data-name="B" style="width: 50px; height: 50px; background-color: #e0803a"></div></div>' +
  '<div data-name="C" style="width: 80px; height: 80px; background-color: #c0c040"></div></div>';
const LOOSE = '<div data-name="Loose" style="width: 100px; height: 100px; background-color: #909098"></div>';

const config = freshConfig('canvas');

// One pixel of a picture as [r, g, b].
function pixel(picture, x, y) {
  const text = run('convert', picture, '-crop', `1x1+${Math.round(x)}+${Math.round(y)}`, '-depth', '8', 'txt:-');
  const m = /\((\d+),(\d+),(\d+)/.exec(text.split('\n')[1]);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}
// The bounding box of the pixels of one colour: [x, y, w, h].
const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-canvas-pointer');
  const ids = {};
  for (const html of [PAGE, LOOSE]) await call('write_html', { html });
  // Every layer's id and box on the canvas, by name.
  const tree = await call('get_tree', { depth: 4 });
  const boxes = {};
  const walk = (node) => {
    ids[node.name] = node.id;
    boxes[node.name] = node.box_on_canvas;
    for (const child of node.children) walk(child);
  };
  for (const root of tree.data.nodes) walk(root);
  for (const name of ['Board', 'Group', 'A', 'B', 'C', 'Loose']) assert.ok(ids[name], `no layer ${name}: ${JSON.stringify(tree)}`);
  await call('set_viewport', { zoom: 1, pan_x: 60, pan_y: 60, activate: true });
  await call('select_nodes', { node_ids: [] });
  // The pointer off the canvas, so that no hover outline covers the artboard's edge, and the agent's
  // marks faded (1.6 s).
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(2000);
  const first = shoot('page');
  const [bx, by, bw, bh] = boxOf(first, BOARD);
  assert.deepEqual([bw, bh], [400, 260], 'the artboard on the screen at zoom 1');
  const rect = (b) => ({ x: b.x, y: b.y, w: b.width, h: b.height });
  const board = rect(boxes.Board);
  // A canvas point on the screen, in the window's coordinates.
  const wx = Number(geometry.X), wy = Number(geometry.Y);
  const screen = (x, y) => [bx - wx + (x - board.x), by - wy + (y - board.y)];
  const centre = (name) => { const r = rect(boxes[name]); return screen(r.x + r.w / 2, r.y + r.h / 2); };
  const empty = screen(board.x + board.w + 20, board.y + board.h + 60);
  const selected = async () => (await call('get_selection')).data.nodes.map((n) => n.name);
  const move = ([x, y]) => run('xdotool', 'mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));
  const click = (at, ...keys) => {
    move(at);
    for (const key of keys) run('xdotool', 'keydown', key);
    run('xdotool', 'click', '1');
    for (const key of keys) run('xdotool', 'keyup', key);
  };
  const expectSelection = async (what, names) => {
    let got;
    for (let i = 0; i < 30; i += 1) {
      got = await selected();
      if (JSON.stringify(got) === JSON.stringify(names)) return;
      await sleep(100);
    }
    assert.deepEqual(got, names, what);
  };

  click(centre('A'));
  await expectSelection('a click inside the artboard', ['Group']);
  await sleep(600);  // past the double-click interval
  click(centre('A'));
  await expectSelection('a click on the selected frame', ['A']);
  await sleep(600);
  click(centre('C'), 'shift');
  await expectSelection('Shift-click', ['A', 'C']);
  const picture = shoot('two-selected');
  await sleep(600);
  click(empty);
  await expectSelection('empty canvas', []);
  await sleep(600);
  move(centre('B'));
  run('xdotool', 'click', '--repeat', '2', '--delay', '80', '1');
  await expectSelection('a double-click a level deeper', ['B']);
  await sleep(600);
  // A marquee from empty canvas over the artboard's corner and the loose frame.
  const loose = rect(boxes.Loose);
  move(screen(board.x - 20, board.y + board.h + 20));
  run('xdotool', 'mousedown', '1');
  for (let step = 1; step <= 6; step += 1) {
    move(screen(board.x - 20 + step * (loose.x + 10 - board.x + 20) / 6, board.y + board.h + 20 - step * 40));
    await sleep(30);
  }
  shoot('marquee');
  run('xdotool', 'mouseup', '1');
  await expectSelection('a marquee', ['Board', 'Loose']);

  // The picture of two selected: A's outline in the accent, the union's top-left handle white inside with
  // an accent border.
  const a = rect(boxes.A);
  const [ax, ay] = [bx + (a.x - board.x), by + (a.y - board.y)];
  const outline = pixel(picture, ax + a.w / 2, ay);
  const inside = pixel(picture, ax + a.w / 2, ay + 10);
  assert.notDeepEqual(outline, inside, 'the outline on A\'s top edge');
  // The union of A and C starts at A's left and C's top.
  const c = rect(boxes.C);
  const [ux, uy] = [bx + (Math.min(a.x, c.x) - board.x), by + (Math.min(a.y, c.y) - board.y)];
  assert.deepEqual(pixel(picture, ux, uy), [255, 255, 255], 'the top-left handle\'s white centre');
  assert.deepEqual(pixel(picture, ux - 3, uy), outline, 'the handle\'s border in the outline\'s accent');
  await client.close();
  process.stdout.write('canvas pointer on X: every step held\n');
} finally {
  await instance.stop();
}
