// The pages and assets panels with a real pointer on a real X desktop: the program with a document key in
// the desktop keyring, New Design, two more pages made by an agent through the official MCP SDK client;
// xdotool drags the third page onto the upper half of the first (list_pages shows it first), then opens
// the Assets tab and clicks the row of a font (get_selection lists the text layers set in it).
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node pages_assets_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// Where things are in the window: under the tab bar (40 px) the left panel's header (36 px) with its
// tabs (Layers, Theme, Assets from 4 px in); below it the pages panel's 32 px header, then its 28 px rows.
const PAGE_ROWS = 40 + 36 + 32;
const ROW = 28;
const pageRow = (index, fraction = 0.5) => PAGE_ROWS + index * ROW + ROW * fraction;
const ASSETS_TAB = { x: 128, y: 40 + 18 };
// The assets list: 4 px of padding, the 28 px "Fonts" heading, then 40 px font rows.
const fontRow = (index) => 40 + 36 + 4 + 28 + index * 40 + 20;

const config = freshConfig('pages');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-pages');
  await call('create_page', { name: 'Second' });
  await call('create_page', { name: 'Third' });
  const pages = async () => (await call('list_pages')).data.pages.map((page) => page.name);
  assert.deepEqual(await pages(), ['Page 1', 'Second', 'Third']);
  await sleep(400);
  const waitFor = async (what, probe) => {
    let last;
    for (let i = 0; i < 150; i += 1) {
      last = await probe();
      if (last) return last;
      await sleep(100);
    }
    assert.fail(`${what}: ${JSON.stringify(await pages())}`);
  };
  const move = (x, y) => run('xdotool', 'mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));

  // Third (row 2) onto the upper half of Page 1 (row 0).
  move(60, pageRow(2));
  run('xdotool', 'mousedown', '1');
  for (let step = 1; step <= 10; step += 1) {
    move(60 + step, pageRow(2) + ((pageRow(0, 0.25) - pageRow(2)) * step) / 10);
    await sleep(40);
  }
  shoot('dragging');
  run('xdotool', 'mouseup', '1');
  const order = await waitFor('Third first', async () => {
    const names = await pages();
    return names[0] === 'Third' ? names : undefined;
  });
  assert.deepEqual(order, ['Third', 'Page 1', 'Second']);
  shoot('reordered');

  // Text in two families on the current page; the Assets tab; the first font row (Inter, by byte order).
  await call('write_html', {
    html: '<div data-name="Card" style="width: 300px; padding: 20px">'
      + '<p data-name="One" style="font-family: Inter">One</p><p data-name="Two" style="font-family: Inter">Two</p>'
      + '<p data-name="Other" style="font-family: serif">Three</p></div>',
  });
  await call('select_nodes', { node_ids: [] });
  await sleep(400);
  move(ASSETS_TAB.x, ASSETS_TAB.y);
  run('xdotool', 'click', '1');
  await sleep(400);
  move(100, fontRow(0));
  run('xdotool', 'click', '1');
  const selected = await waitFor('the font row selected its layers', async () => {
    const nodes = (await call('get_selection')).data.nodes.map((n) => n.name);
    return nodes.length ? nodes : undefined;
  });
  assert.deepEqual(selected, ['One', 'Two']);
  shoot('font-selected');
  await client.close();
  process.stdout.write('pages and assets panels on X: the drop and the font row held\n');
} finally {
  await instance.stop();
}
