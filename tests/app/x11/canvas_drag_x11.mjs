// Dragging layers with real pointer input on a real X desktop, read back by an agent over the official
// MCP SDK client: the program with a document key in the desktop keyring, New Design, a page written by
// the agent (an artboard holding an absolute card and a flex row, and a loose frame); then xdotool drags
// the card by (37, −12) at zoom 1 (Control held, so nothing snaps) and get_html shows both insets moved
// so; `undo` reverts the drag in one step. A picture of the screen after the drag.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_drag_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 400px; height: 260px; position: relative; ' +
  'background-color: rgb(250, 20, 200)">' +
  '<div data-name="Card" style="position: absolute; left: 40px; top: 130px; width: 120px; height: 80px; ' +
  'background-color: #3060d0"></div>' +
  '<div data-name="Row" style="display: flex; width: 200px; height: 60px; background-color: #eeeeee">' +
  '<div data-name="R1" style="width: 60px; height: 60px; background-color: #30a040">1</div>' +
  '<div data-name="R2" style="width: 60px; height: 60px; background-color: #e0803a">2</div></div></div>';
const LOOSE = '<div data-name="Loose" style="width: 100px; height: 100px; background-color: #909098">L</div>';

const config = freshConfig('canvas-drag');

// The bounding box of the pixels of one colour: [x, y, w, h].
const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-canvas-drag');
  for (const html of [PAGE, LOOSE]) await call('write_html', { html });
  const boxesOf = async () => {
    const tree = await call('get_tree', { depth: 4 });
    const ids = {}, boxes = {}, children = {};
    const walk = (node) => {
      ids[node.name] = node.id;
      boxes[node.name] = node.box_on_canvas;
      children[node.name] = node.children.map((c) => c.name);
      for (const child of node.children) walk(child);
    };
    for (const root of tree.data.nodes) walk(root);
    return { ids, boxes, children, tops: tree.data.nodes.length };
  };
  let state = await boxesOf();
  for (const name of ['Board', 'Card', 'Row', 'R1', 'R2', 'Loose']) assert.ok(state.ids[name], `no layer ${name}`);
  await call('set_viewport', { zoom: 1, pan_x: 60, pan_y: 60, activate: true });
  await call('select_nodes', { node_ids: [] });
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(2000);
  const [bx, by, bw, bh] = boxOf(shoot('page'), BOARD);
  assert.deepEqual([bw, bh], [400, 260], 'the artboard on the screen at zoom 1');
  const wx = Number(geometry.X), wy = Number(geometry.Y);
  const board = state.boxes.Board;
  const screen = (x, y) => [bx - wx + (x - board.x), by - wy + (y - board.y)];
  const centre = (name) => { const r = state.boxes[name]; return screen(r.x + r.width / 2, r.y + r.height / 2); };
  const move = ([x, y]) => run('xdotool', 'mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));
  // A drag as a hand makes it: press, eight moves, release; `keys` held throughout.
  const drag = async (from, by, ...keys) => {
    move(from);
    await sleep(100);
    for (const key of keys) run('xdotool', 'keydown', key);
    run('xdotool', 'mousedown', '1');
    for (let step = 1; step <= 8; step += 1) {
      move([from[0] + (by[0] * step) / 8, from[1] + (by[1] * step) / 8]);
      await sleep(30);
    }
    await sleep(100);
    run('xdotool', 'mouseup', '1');
    for (const key of keys) run('xdotool', 'keyup', key);
    await sleep(300);
  };
  const html = async (name) => (await call('get_html', { node_id: state.ids[name] })).data.html;
  const eventually = async (what, probe) => {
    let last;
    for (let i = 0; i < 40; i += 1) {
      last = await probe();
      if (last) return last;
      await sleep(100);
    }
    assert.fail(`${what}: ${JSON.stringify(last)}`);
  };

  // The card, selected by the agent, dragged by (37, −12): both insets move so.
  await call('select_nodes', { node_ids: [state.ids.Card] });
  // Control held: no snapping, so that the card moves by exactly the pointer's movement.
  await drag(centre('Card'), [37, -12], 'ctrl');
  await eventually('the card moved by (37, -12)', async () => {
    const now = await html('Card');
    return /left: 77px/.test(now) && /top: 118px/.test(now) ? now : null;
  });
  shoot('card-dragged');

  // `undo` reverts the whole drag in one step.
  await call('undo');
  await eventually('undo puts the card back', async () => {
    const now = await html('Card');
    return /left: 40px/.test(now) && /top: 130px/.test(now) ? now : null;
  });
  // Not tried on this desktop: an Alt drag, which openbox's default bindings (rc.xml: mousebind A-Left
  // Drag → Move) take to move the window, so the program never sees it; and a flex child dragged past its
  // neighbour. Both are checked through the window on the offscreen platform
  // (tests/app/ui/canvas_drag_test.cpp: LockedLayersStayAndAltMovesCopies,
  // FlexChildrenReorderUnderThePointerAndStayTogether).
  await client.close();
  process.stdout.write('canvas drags on X: every step held\n');
} finally {
  await instance.stop();
}
