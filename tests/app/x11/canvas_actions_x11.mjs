// The canvas's keys and its context menu on a real X desktop, read back by an agent over the official
// MCP SDK client: the program opens a page of two artboards (fresh configuration, a document key in the
// desktop keyring); a click on empty canvas focuses it; Ctrl+A and Ctrl+D add a layer (get_tree); Enter
// goes into an artboard and Escape twice climbs, then clears (get_selection); Shift+1 fits the page as
// a fit asked by the agent does (set_viewport); a right-click on empty canvas, Down, Down and Return
// choose "Select All" and every top-level layer is selected; a picture of the screen shows the open menu.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_actions_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

const config = freshConfig('canvas-actions');
const page = join(config, 'page.html');
writeFileSync(page, `<!doctype html><html><body style="margin:0">
<div data-name="Card" style="width:300px;height:200px;background:#eef;display:flex;padding:20px;gap:20px">
  <div data-name="Inner" style="width:100px;height:80px;background:#36c"></div>
  <div data-name="Other" style="width:100px;height:80px;background:#c63"></div>
</div>
</body></html>`);

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' }, args: [page] });
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  const client = new Client({ name: 'x11-canvas-actions', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result)}`);
    return result.structuredContent.data ?? result.structuredContent;
  };
  // `until` of desktop.mjs asks synchronously; the agent's answers come back later.
  const eventually = async (what, probe, timeout = 15000) => {
    const deadline = Date.now() + timeout;
    while (Date.now() < deadline) {
      const answer = await probe();
      if (answer) return answer;
      await sleep(100);
    }
    throw new Error(`${what}: not within ${timeout} ms`);
  };
  const document = await eventually('the page open', async () => {
    const listed = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
    return listed.length === 1 ? listed[0].document : null;
  });
  const tops = async () => (await call('get_tree', { document })).nodes.length;
  const selection = async () => (await call('get_selection', { document })).nodes.map((node) => node.name);
  const waitFor = async (what, probe, expected) => {
    let last;
    for (let i = 0; i < 50; i += 1) {
      last = await probe();
      if (JSON.stringify(last) === JSON.stringify(expected)) return;
      await sleep(100);
    }
    assert.deepEqual(last, expected, what);
  };
  // Keys go to the focused window as typed (XTEST), so an open menu's keyboard grab takes them too.
  const keys = (...names) => run('xdotool', 'key', '--delay', '60', ...names);

  // The page small in the window's top left; the middle of the window is empty canvas then.
  const corner = { document, zoom: 0.1, pan_x: 0, pan_y: 0 };
  await call('set_viewport', corner);
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  const empty = [Math.round(Number(geometry.WIDTH) * 0.55), Math.round(Number(geometry.HEIGHT) * 0.75)];
  run('xdotool', 'mousemove', '--window', window, String(empty[0]), String(empty[1]), 'click', '1');
  await sleep(200);
  const before = await tops();
  assert.ok(before >= 1, `the page has ${before} top-level layers`);
  await waitFor('a click on empty canvas clears', selection, []);

  // Ctrl+A selects the artboard; Enter goes into its first child; Escape climbs, then clears.
  assert.equal(before, 1, 'the page is one artboard');
  const top = (await call('get_tree', { document, depth: 2 })).nodes[0];
  keys('ctrl+a');
  await waitFor('Ctrl+A selects the top level', selection, [top.name]);
  keys('Return');
  const child = await eventually('Enter goes into the first child', async () => {
    const now = await selection();
    return now.length === 1 && now[0] !== top.name ? now[0] : null;
  });
  shoot(`entered-${child}`);
  keys('Escape');
  await waitFor('Escape climbs', selection, [top.name]);
  keys('Escape');
  await waitFor('Escape clears', selection, []);

  // Ctrl+A, Ctrl+D: a copy of the artboard, selected.
  keys('ctrl+a', 'ctrl+d');
  await waitFor('Ctrl+D adds a copy', tops, 2);
  await waitFor('the copy is selected', async () => (await selection()).length, 1);
  shoot('duplicated');

  // Shift+1 fits as the agent's fit does.
  await call('set_viewport', { document, zoom: 0.3, pan_x: 900, pan_y: 700 });
  keys('shift+1');
  const fitted = await eventually('the fit', async () => {
    const now = await call('set_viewport', { document });
    return now.zoom !== 0.3 ? now : null;
  });
  await call('set_viewport', { document, zoom: 0.3, pan_x: 900, pan_y: 700 });
  const asked = await call('set_viewport', { document, fit: true });
  assert.equal(asked.fit_pending, false);
  assert.deepEqual([fitted.zoom, fitted.pan_x, fitted.pan_y], [asked.zoom, asked.pan_x, asked.pan_y]);

  // The empty canvas's menu: Down, Down, Return is "Select All".
  await call('set_viewport', corner);
  run('xdotool', 'mousemove', '--window', window, String(empty[0]), String(empty[1]), 'click', '1');
  await waitFor('cleared by the click', selection, []);
  run('xdotool', 'mousemove', '--window', window, String(empty[0]), String(empty[1]), 'click', '3');
  await sleep(400);
  keys('Down');
  await sleep(150);
  keys('Down');
  await sleep(200);
  shoot('canvas-menu');
  keys('Return');
  await waitFor('Select All from the menu', async () => (await selection()).length, 2);
  shoot('all-selected');
  await client.close();
  process.stdout.write('canvas actions on X: every step held\n');
} finally {
  await instance.stop();
}
