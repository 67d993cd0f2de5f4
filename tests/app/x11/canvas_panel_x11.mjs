// The Design panel and the canvas taking turns with real input on a real X desktop: the panel's controls
// found by their AT-SPI descriptions (atspi.py), clicked and typed into by xdotool, the design read back over
// the official MCP SDK client.
// 1. A layer clicked on the canvas, its H field clicked, 140 typed and Return: the layer is 140 px high in
//    one undo step; Ctrl+Z then takes it back to 100 px.
// 2. A click on the panel beside its fields, then R and a drag of eight moves on the canvas: a rectangle
//    spanning that drag.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_panel_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const here = dirname(fileURLToPath(import.meta.url));

const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 640px; height: 480px; background-color: rgb(250, 20, 200)">'
  + '<div data-name="Box" style="width: 200px; height: 100px; background-color: rgb(20, 200, 250)"></div></div>';

// The control's [x, y, width, height] on the screen as AT-SPI gives it, once it shows.
const extents = (description) => until(`AT-SPI showing ${description}`, () =>
  JSON.parse(execFileSync('/usr/bin/python3', [join(here, 'atspi.py'), description], { encoding: 'utf8' })));

const config = freshConfig('canvas-panel');
const instance = await startHeadless(program, {
  configDir: config, env: { QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1' },
});
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-canvas-panel');
  await call('write_html', { html: PAGE });
  // Clear of the floating tool bar at the canvas's left.
  await call('set_viewport', { zoom: 1, pan_x: 80, pan_y: 40, activate: true });
  await call('select_nodes', { node_ids: [] });
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(1500);
  const [bx, by, bw, bh] = boxOf(shoot('page'), BOARD);
  assert.ok(Math.abs(bw - 640) <= 2 && Math.abs(bh - 480) <= 2, `the artboard on the screen: ${bw} × ${bh}`);
  const [ox, oy] = [bx + bw / 2 - 320, by + bh / 2 - 240];
  const at = (x, y) => [String(Math.round(ox + x)), String(Math.round(oy + y))];
  const move = (x, y) => run('xdotool', 'mousemove', ...at(x, y));
  const click = (x, y) => { move(x, y); run('xdotool', 'click', '1'); };
  const keys = (...names) => run('xdotool', 'key', '--delay', '40', ...names);
  const html = async () => (await call('get_html')).data.html;
  const eventually = async (what, probe, timeout = 10000) => {
    const deadline = Date.now() + timeout;
    while (Date.now() < deadline) {
      const now = await html();
      if (probe(now)) return now;
      await sleep(100);
    }
    throw new Error(`${what}: not within ${timeout} ms\n${await html()}`);
  };
  const boxHeight = (now) => Number(/data-name="Box"[^>]*height: (\d+(?:\.\d+)?)px/.exec(now)?.[1]);
  const rectangles = (now) => [...now.matchAll(/[ "]top: (-?\d+)px; left: (-?\d+)px; width: (\d+)px; height: (\d+)px; background-color: #D9D9D9/g)]
    .map((m) => m.slice(1).map(Number));

  // 1. The H field typed into, then Ctrl+Z.
  click(100, 50);
  const [fx, fy, fw, fh] = await extents('field-h');
  run('xdotool', 'mousemove', String(fx + Math.floor(fw / 2)), String(fy + Math.floor(fh / 2)), 'click', '1');
  await sleep(300);
  keys('ctrl+a');
  run('xdotool', 'type', '--delay', '30', '140');
  keys('Return');
  await eventually('the Box 140 px high', (now) => boxHeight(now) === 140);
  shoot('h-typed');
  keys('ctrl+z');
  await eventually('Ctrl+Z after the field: the Box 100 px high again', (now) => boxHeight(now) === 100);
  shoot('h-undone');

  // 2. A click on the panel beside the W field, then R and a drag on the canvas.
  const [wx, wy, , wh] = await extents('field-w');
  run('xdotool', 'mousemove', String(wx - 6), String(wy + Math.floor(wh / 2)), 'click', '1');
  await sleep(300);
  keys('r');
  const from = [300, 220];
  move(...from);
  run('xdotool', 'mousedown', '1');
  for (let step = 1; step <= 8; step += 1) move(from[0] + 160 * step / 8, from[1] + 90 * step / 8);
  run('xdotool', 'mouseup', '1');
  const made = await eventually('a rectangle after the panel click', (now) => rectangles(now).length === 1);
  assert.deepEqual(rectangles(made)[0], [from[1], from[0], 160, 90], 'the rectangle spans its drag');
  shoot('rectangle');
  await client.close();
  process.stdout.write('the Design panel and the canvas by xdotool: the field undone by Ctrl+Z, R after a panel click\n');
} finally {
  await instance.stop();
}
