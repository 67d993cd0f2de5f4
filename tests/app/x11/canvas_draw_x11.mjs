// Drawing on the canvas with real input on a real X desktop, read back by an agent over the official MCP
// SDK client: New Design, an artboard written by the agent; then xdotool presses R and drags a rectangle,
// presses T, clicks and types "Hi ü", presses Escape, presses P and clicks a triangle closed on its first point,
// double-clicks the triangle and drags one of its anchors 30 pixels to the right. get_html shows each
// layer; one Ctrl+Z puts the anchor back.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_draw_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 500px; height: 300px; background-color: rgb(250, 20, 200)"></div>';

const config = freshConfig('canvas-draw');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-canvas-draw');
  await call('write_html', { html: PAGE });
  await call('set_viewport', { zoom: 1, pan_x: 60, pan_y: 60, activate: true });
  await call('select_nodes', { node_ids: [] });
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(2000);
  const [bx, by, bw, bh] = boxOf(shoot('page'), BOARD);
  assert.deepEqual([bw, bh], [500, 300], 'the artboard on the screen at zoom 1');
  // A point of the artboard (from its top-left) on the screen.
  const at = (x, y) => [String(Math.round(bx + x)), String(Math.round(by + y))];
  const move = (x, y) => run('xdotool', 'mousemove', ...at(x, y));
  const click = (x, y) => { move(x, y); run('xdotool', 'click', '1'); };
  const drag = (from, to) => {
    move(...from);
    run('xdotool', 'mousedown', '1');
    for (let step = 1; step <= 6; step += 1) move(from[0] + (to[0] - from[0]) * step / 6, from[1] + (to[1] - from[1]) * step / 6);
    run('xdotool', 'mouseup', '1');
  };
  const keys = (...names) => run('xdotool', 'key', '--delay', '60', ...names);
  const html = async () => (await call('get_html')).data.html;
  const eventually = async (what, probe, timeout = 10000) => {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      last = await probe(await html());
      if (last) return last;
      await sleep(100);
    }
    throw new Error(`${what}: not within ${timeout} ms\n${await html()}`);
  };

  // The canvas takes the keys once clicked on its empty part.
  click(560, 340);
  await sleep(600);
  keys('r');
  drag([40, 40], [140, 100]);
  await eventually('the rectangle', (now) => /top: 40px; left: 40px; width: 100px; height: 60px; background-color: #D9D9D9/.test(now));
  await sleep(600);
  keys('t');
  click(200, 50);
  await sleep(300);
  run('xdotool', 'type', '--delay', '100', 'Hi ü');
  await sleep(300);
  keys('Escape');
  // The paragraph where it was clicked, holding what was typed.
  await eventually('the text', (now) => {
    const p = /<p [^>]*style="([^"]*)"[^>]*>Hi ü<\/p>/.exec(now);
    return p && p[1].includes('top: 50px') && p[1].includes('left: 200px');
  });
  await sleep(600);
  keys('p');
  const triangle = [[300, 200], [420, 200], [360, 100]];
  for (const [x, y] of triangle) {
    click(x, y);
    await sleep(600);  // past the double-click interval
  }
  click(302, 201);
  const closed = await eventually('the closed triangle', (now) => (/<svg[^>]*data-vector/.test(now) &&
    /d="[^"]*Z"/.test(now)) ? now : null);
  shoot('triangle');
  await sleep(600);
  // A double-click inside the selected triangle opens its points; its first anchor dragged by (30, 0).
  move(360, 170);
  run('xdotool', 'click', '--repeat', '2', '--delay', '80', '1');
  await sleep(600);
  drag([300, 200], [330, 200]);
  const dragged = await eventually('the anchor moved', (now) => now !== closed ? now : null);
  shoot('anchor-dragged');
  assert.notEqual(dragged, closed);
  keys('ctrl+z');
  await eventually('the anchor back', (now) => now === closed);
  await client.close();
  process.stdout.write('drawing on X: every step held\n');
} finally {
  await instance.stop();
}
