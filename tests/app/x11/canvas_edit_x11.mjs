// Editing on the canvas with real input on a real X desktop, read back over the official MCP SDK client and
// from pictures of the screen: while a text is typed in place no resize handle shows over it (its size
// label does), and after Escape they do; a click in the Design panel, then R and a drag, draws a
// rectangle; a width typed into the Design panel's W field and Return, then Ctrl+Z, puts the width back.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_edit_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshConfig, openBoard } from './canvas_session.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const here = dirname(fileURLToPath(import.meta.url));

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 640px; height: 480px; background-color: rgb(250, 20, 200)"></div>';

// The control's [x, y, width, height] on the screen as AT-SPI gives it, once it shows.
const extents = (description) => until(`AT-SPI showing ${description}`, () =>
  JSON.parse(execFileSync('/usr/bin/python3', [join(here, 'atspi.py'), description], { encoding: 'utf8' })));
// The count of pixels of exactly `colour` ("#RRGGBB") in the rectangle [x, y, width, height] of `picture`.
const pixelsOf = (picture, [x, y, width, height], colour) =>
  run('convert', picture, '-crop', `${width}x${height}+${x}+${y}`, '+repage', 'txt:-').split('\n')
    .filter((line) => line.includes(colour)).length;
const config = freshConfig('canvas-edit');
const { instance, client, call, board: [bx, by], click, drag, keys } = await openBoard(program, config,
  'x11-canvas-edit', { page: PAGE, colour: BOARD, size: [640, 480], shoot, env: { QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1' } });
try {
  const html = async () => (await call('get_html')).data.html;
  const eventually = async (what, probe, timeout = 10000) => {
    const deadline = Date.now() + timeout;
    while (Date.now() < deadline) {
      const answer = probe(await html());
      if (answer) return answer;
      await sleep(100);
    }
    throw new Error(`${what}: not within ${timeout} ms\n${await html()}`);
  };
  const rectangles = (now) => [...now.matchAll(/[ "]top: (-?\d+)px; left: (-?\d+)px; width: (\d+)px; height: (\d+)px; background-color: #D9D9D9/g)]
    .map((m) => m.slice(1).map(Number));
  // The box of the one selected layer in the artboard: [x, y, width, height].
  const selectedBox = async () => {
    const id = /"(?:id|node_id)":"([^"]+)"/.exec(JSON.stringify(await call('get_selection')))[1];
    const box = (await call('get_node', { node_id: id })).data.box_in_artboard;
    return [box.x, box.y, box.width ?? box.w, box.height ?? box.h];
  };

  // ---- Handles over a text typed in place ----
  click(700, 300);
  await sleep(600);
  keys('t');
  click(100, 100);
  await sleep(300);
  run('xdotool', 'type', '--delay', '60', 'Hello there');
  await sleep(600);
  const typing = shoot('typing');
  const [tx, ty, tw, th] = await selectedBox();
  // The box and 5 pixels around it, down to just above the size label (6 below the box): handles are 7
  // pixels square, white inside, centred on the box's edges; the text is black on the artboard's colour.
  const around = [Math.round(bx + tx - 5), Math.round(by + ty - 5), Math.round(tw + 10), Math.round(th + 9)];
  const label = [Math.round(bx + tx), Math.round(by + ty + th + 7), Math.round(tw), 14];
  assert.equal(pixelsOf(typing, around, '#FFFFFF'), 0, `no handle over the text while it is typed (${around})`);
  assert.ok(pixelsOf(typing, label, '#FA14C8') < label[2] * label[3], 'the size label shows below the text');
  keys('Escape');
  await eventually('the text written', (now) => now.includes('Hello there'));
  await sleep(600);
  const selected = shoot('text-selected');
  assert.ok(pixelsOf(selected, around, '#FFFFFF') > 0, 'the handles once the edit has ended');

  // ---- A click in the Design panel, then R and a drag ----
  const [nx, ny, nw, nh] = await extents('inspector-name');
  run('xdotool', 'mousemove', String(nx + Math.floor(nw / 2)), String(ny + Math.floor(nh / 2)), 'click', '1');
  await sleep(400);
  keys('r');
  drag([40, 200], [200, 290]);
  await eventually('the rectangle after a click in the Design panel',
    (now) => JSON.stringify(rectangles(now)) === JSON.stringify([[200, 40, 160, 90]]));
  shoot('rectangle');

  // ---- Ctrl+Z after a width typed into the W field and Return ----
  const [fx, fy, fw, fh] = await extents('field-w');
  run('xdotool', 'mousemove', String(fx + Math.floor(fw / 2)), String(fy + Math.floor(fh / 2)), 'click', '1');
  await sleep(300);
  keys('ctrl+a');
  run('xdotool', 'type', '--delay', '60', '200');
  keys('Return');
  await eventually('the width typed', (now) => JSON.stringify(rectangles(now)) === JSON.stringify([[200, 40, 200, 90]]));
  keys('ctrl+z');
  await eventually('the width undone', (now) => JSON.stringify(rectangles(now)) === JSON.stringify([[200, 40, 160, 90]]));

  await client.close();
  process.stdout.write('editing on X: no handles while typing, keys after the Design panel, undo after a field\n');
} finally {
  await instance.stop();
}
