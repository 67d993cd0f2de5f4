// The layers panel with real pointer and keys on a real X desktop: the program with a document key in the
// desktop keyring, New Design, three frames written by an agent through the official MCP SDK client; then
// xdotool double-clicks a row, types a new name and presses Return, and drags one row into another; the
// SDK's get_tree shows both.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node layers_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// Where the rows are in the window: under the tab bar (40 px), the left panel's header (36 px), the pages
// panel (its 32 px header, one 28 px page and 8 px below it: 68 px) and the list's 1 px border and 6 px
// of padding; 28 px a row.
const FIRST_ROW = 40 + 36 + 68 + 1 + 6;
const ROW = 28;
const rowCentre = (index) => FIRST_ROW + index * ROW + ROW / 2;

const config = freshConfig('layers');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-layers');
  // Listed topmost first: Third, Second, First.
  for (const name of ['First', 'Second', 'Third']) {
    await call('write_html', { html: `<div data-name="${name}" style="width: 120px; height: 120px; background-color: #c0c0f0"></div>` });
  }
  await call('select_nodes', { node_ids: [] });
  const tree = async () => (await call('get_tree', { depth: 3 })).data.nodes;
  const names = (nodes) => nodes.map((n) => [n.name, ...(n.children.length ? [names(n.children)] : [])]);
  assert.deepEqual(names(await tree()), [['First'], ['Second'], ['Third']]);
  await sleep(400);
  // The first truthy answer of an asynchronous probe within 15 s.
  const waitFor = async (what, probe) => {
    let last;
    for (let i = 0; i < 150; i += 1) {
      last = await probe();
      if (last) return last;
      await sleep(100);
    }
    assert.fail(`${what}: ${JSON.stringify(await tree())}`);
  };
  const move = (x, y) => run('xdotool', 'mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));

  // Rename the top row (Third): a double-click, the new name, Return.
  move(60, rowCentre(0));
  run('xdotool', 'click', '--repeat', '2', '--delay', '80', '1');
  await sleep(300);
  shoot('rename');
  run('xdotool', 'key', '--clearmodifiers', 'ctrl+a');
  run('xdotool', 'type', '--delay', '20', 'Hero');
  run('xdotool', 'key', 'Return');
  await waitFor('the renamed layer', async () => {
    const nodes = await tree();
    return nodes.some((n) => n.name === 'Hero') ? true : undefined;
  });
  await sleep(600);

  // Drag Second (row 1) into First (row 2): the middle of a container row.
  move(60, rowCentre(1));
  run('xdotool', 'mousedown', '1');
  for (let step = 1; step <= 8; step += 1) {
    move(60 + step, rowCentre(1) + (step * ROW) / 8);
    await sleep(40);
  }
  shoot('dragging');
  run('xdotool', 'mouseup', '1');
  const moved = await waitFor('the dropped layer inside First', async () => {
    const nodes = await tree();
    const first = nodes.find((n) => n.name === 'First');
    return first && first.children.some((c) => c.name === 'Second') ? nodes : undefined;
  });
  assert.deepEqual(names(moved), [['First', [['Second']]], ['Hero']]);
  shoot('dropped');
  await client.close();
  process.stdout.write('layers panel on X: rename and drop held\n');
} finally {
  await instance.stop();
}
