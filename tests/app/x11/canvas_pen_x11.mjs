// The pen with real input on a real X desktop: P, five clicks at a pentagon's corners and a click back on
// the first one close a vector layer of five anchors, read back over the official MCP SDK client; a
// double-click inside opens its points, a click on the third anchor and Delete leave four, still closed.
// Three rounds by the table below: closed on the first point, within the closing distance of it, and at
// zoom 2 with the canvas panned between pixels.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_pen_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 640px; height: 480px; background-color: rgb(250, 20, 200)"></div>';
// The pentagon's corners on the artboard, in canvas pixels.
const CORNERS = [[300, 60], [400, 130], [360, 240], [240, 240], [200, 130]];
const ROUNDS = [
  { name: 'on the first point', zoom: 1, pan: [80, 40], closing: [0, 0] },
  { name: 'within the closing distance', zoom: 1, pan: [80, 40], closing: [3, -2] },
  { name: 'at zoom 2, between pixels', zoom: 2, pan: [-237.5, -31.5], closing: [1, 1] },
];

const config = freshConfig('canvas-pen');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-canvas-pen');
  await call('write_html', { html: PAGE });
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
  // The anchors of the one path in the design, and whether it is closed. The data has a move, then one
  // segment per anchor after the first, and a closed path's closing segment written out before its Z.
  const path = (now) => {
    const found = /<path d="([^"]*)"/.exec(now);
    if (!found) return null;
    const closed = /[Zz]\s*$/.test(found[1]);
    const segments = (found[1].match(/[A-Za-z]/g) ?? []).filter((c) => !/[MmZz]/.test(c)).length;
    return { anchors: 1 + segments - (closed ? 1 : 0), closed, d: found[1] };
  };
  const keys = (...names) => run('xdotool', 'key', '--delay', '40', ...names);

  for (const round of ROUNDS) {
    // Clear of the floating tool bar at the canvas's left.
    await call('set_viewport', { zoom: 1, pan_x: 80, pan_y: 40, activate: true });
    await call('select_nodes', { node_ids: [] });
    run('xdotool', 'mousemove', '--window', window, '2', '2');
    await sleep(1500);
    // The board at zoom 1 places the canvas on the screen; the round's camera follows.
    const [bx, by, bw, bh] = boxOf(shoot(`board-${ROUNDS.indexOf(round)}`), BOARD);
    // A hairline of the canvas's own may cover the board's outermost pixel: its centre places it.
    assert.ok(Math.abs(bw - 640) <= 2 && Math.abs(bh - 480) <= 2, `the artboard on the screen at zoom 1: ${bw} × ${bh}`);
    const [ox, oy] = [bx + bw / 2 - 320 - 80, by + bh / 2 - 240 - 40];
    // The canvas takes the keys once clicked on its empty part (below the artboard).
    run('xdotool', 'mousemove', String(ox + 360), String(oy + 560), 'click', '1');
    await sleep(400);
    await call('set_viewport', { zoom: round.zoom, pan_x: round.pan[0], pan_y: round.pan[1], activate: true });
    await sleep(600);
    const at = (x, y) => [String(Math.round(ox + round.pan[0] + x * round.zoom)),
      String(Math.round(oy + round.pan[1] + y * round.zoom))];
    const move = (x, y) => run('xdotool', 'mousemove', ...at(x, y));
    const click = (x, y, times = 1) => {
      move(x, y);
      run('xdotool', 'click', '--repeat', String(times), '--delay', '80', '1');
    };
    keys('p');
    for (const [x, y] of CORNERS) {
      click(x, y);
      await sleep(120);
    }
    click(CORNERS[0][0] + round.closing[0] / round.zoom, CORNERS[0][1] + round.closing[1] / round.zoom);
    const drawn = path(await eventually(`${round.name}: a path`, (now) => path(now)?.closed));
    assert.equal(drawn.anchors, 5, `${round.name}: the pentagon has ${drawn.anchors} anchors (${drawn.d})`);
    shoot(`pentagon-${ROUNDS.indexOf(round)}`);
    // A double-click inside opens its points; the third anchor clicked and Delete: four, still closed.
    click(300, 160, 2);
    await sleep(400);
    click(...CORNERS[2]);
    await sleep(200);
    keys('Delete');
    const left = path(await eventually(`${round.name}: an anchor deleted`, (now) => path(now)?.anchors === 4));
    assert.equal(left.closed, true, `${round.name}: the path opened when an anchor went (${left.d})`);
    shoot(`four-${ROUNDS.indexOf(round)}`);
    // Done with it: the edit ended, the layer selected and deleted for the next round.
    keys('Escape');
    await sleep(200);
    keys('Delete');
    await eventually(`${round.name}: the path deleted`, (now) => path(now) === null);
  }
  await client.close();
  process.stdout.write(`${ROUNDS.length} pentagons drawn with the pen on X: five anchors each, four after Delete\n`);
} finally {
  await instance.stop();
}
