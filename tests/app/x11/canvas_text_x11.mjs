// Editing a text in place on a real X desktop, read back by an agent over the official MCP SDK client: the
// program opens a page with a paragraph (fresh configuration, a document key in the desktop keyring);
// xdotool double-clicks its second word, presses Ctrl+Shift+Right, Backspace and Escape; get_html shows
// both words gone; one Ctrl+Z gives the text back exactly; a picture of the screen is taken while the
// words are selected.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_text_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';
import { boxOf } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The page's colour is found on the screen to place the canvas; nothing else is that colour.
const PAGE_COLOUR = 'rgb(250,20,200)';
const TEXT = 'aaaaa bbbbb ccccc ddddd';
// A monospaced face: every character 0.6 em wide, so the second word's place is known.
const SIZE = 24;

const config = freshConfig('canvas-text');
const page = join(config, 'page.html');
writeFileSync(page, `<!doctype html><html><body style="margin:0;background:${PAGE_COLOUR}">
<p data-name="Words" style="margin:40px;font-family:'DejaVu Sans Mono';font-size:${SIZE}px;line-height:32px;color:#000">${TEXT}</p>
</body></html>`);

// The bounding box of the pixels of one colour on a picture: [x, y, w, h].
const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' }, args: [page] });
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  const client = new Client({ name: 'x11-canvas-text', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result.content)}`);
    return result.structuredContent.data ?? result.structuredContent;
  };
  const eventually = async (what, probe, timeout = 15000) => {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      last = await probe();
      if (last) return last;
      await sleep(100);
    }
    throw new Error(`${what}: not within ${timeout} ms (${JSON.stringify(last)})`);
  };
  const document = await eventually('the page open', async () => {
    const listed = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
    return listed.length === 1 ? listed[0].document : null;
  });
  const html = async () => JSON.stringify(await call('get_html', { document }));
  const keys = (...names) => run('xdotool', 'key', '--delay', '60', ...names);

  // The page at 100 % in the canvas's top left: its colour's corner on the screen is the canvas origin.
  await call('set_viewport', { document, zoom: 1, pan_x: 0, pan_y: 0 });
  await sleep(500);
  const [originX, originY] = boxOf(shoot('page'), PAGE_COLOUR);
  // The second word's middle: the paragraph's box (40 px in), 8.5 characters along, half a line down.
  const x = originX + 40 + 0.6 * SIZE * 8.5;
  const y = originY + 40 + 16;
  run('xdotool', 'mousemove', String(Math.round(x)), String(Math.round(y)));
  await sleep(100);
  run('xdotool', 'click', '--repeat', '2', '--delay', '80', '1');
  await sleep(300);
  keys('ctrl+shift+Right');
  await sleep(300);
  shoot('two-words-selected');
  keys('BackSpace');
  await sleep(200);
  keys('Escape');
  const edited = await eventually('both words gone', async () => {
    const now = await html();
    return !now.includes('bbbbb') && !now.includes('ccccc') && now.includes('aaaaa') ? now : null;
  });
  assert.ok(edited.includes('ddddd'), edited);
  keys('ctrl+z');
  await eventually('the text back exactly', async () => (await html()).includes(TEXT));
  shoot('undone');
  await client.close();
  process.stdout.write('text editing on X: every step held\n');
} finally {
  await instance.stop();
}
