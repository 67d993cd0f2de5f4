// No resize handles while a text is typed in place, on a real X desktop: T, a click on the artboard and
// typing by xdotool; around the new text the screen holds no pure white pixel (the handles are white
// squares and the size label white text; the board is magenta, the text black). Escape ends the edit and
// the selected text layer shows its handles there again, which proves the count can see them.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_text_handles_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 640px; height: 480px; background-color: rgb(250, 20, 200)"></div>';
// Where the text is placed, and the patch around it that is looked at (board pixels).
const PLACE = [200, 160];
const PATCH = { x: 150, y: 110, width: 330, height: 150 };

const config = freshConfig('canvas-text-handles');
const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-canvas-text-handles');
  await call('write_html', { html: PAGE });
  // Clear of the floating tool bar at the canvas's left.
  await call('set_viewport', { zoom: 1, pan_x: 80, pan_y: 40, activate: true });
  await call('select_nodes', { node_ids: [] });
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(1500);
  const [bx, by, bw, bh] = boxOf(shoot('page'), BOARD);
  assert.ok(Math.abs(bw - 640) <= 2 && Math.abs(bh - 480) <= 2, `the artboard on the screen: ${bw} × ${bh}`);
  const [ox, oy] = [Math.round(bx + bw / 2 - 320), Math.round(by + bh / 2 - 240)];
  const click = (x, y) => run('xdotool', 'mousemove', String(ox + x), String(oy + y), 'click', '1');
  const keys = (...names) => run('xdotool', 'key', '--delay', '40', ...names);
  // The pure white pixels of the patch on a picture of the screen.
  const whites = (picture) => Number(run('convert', picture, '-crop',
    `${PATCH.width}x${PATCH.height}+${ox + PATCH.x}+${oy + PATCH.y}`, '+repage', '-fill', 'black', '+opaque',
    'white', '-fill', 'white', '-opaque', 'white', '-format', '%[fx:round(mean*w*h)]', 'info:'));
  const html = async () => (await call('get_html')).data.html;

  // The canvas takes the keys once clicked on its empty part (below the artboard).
  click(320, 560);
  await sleep(400);
  keys('t');
  click(...PLACE);
  await sleep(300);
  const typed = [];
  for (const word of ['Hello', ' there', ' again']) {
    run('xdotool', 'type', '--delay', '40', word);
    await sleep(300);
    typed.push(whites(shoot('typing')));
  }
  assert.ok((await html()).includes('Hello there again'), 'the text typed in place');
  assert.deepEqual(typed, [0, 0, 0], 'white pixels (handles, the size label) around the text while typing');
  // The edit ended: the text layer stays selected, with its handles.
  keys('Escape');
  await sleep(500);
  const after = whites(shoot('edit-ended'));
  assert.ok(after > 0, 'no handles around the selected text once its edit ended: the count sees nothing');
  await client.close();
  process.stdout.write(`no handles while typing (0 white pixels three times), ${after} once the edit ended\n`);
} finally {
  await instance.stop();
}
