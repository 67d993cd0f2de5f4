// Paste and copy on a real X desktop, read back by an agent over the official MCP SDK client: a page that
// xclip holds as "text/html" alone (no text target) pastes as layers; plain text "a < b" pastes as one
// paragraph; a layer that uses a chain of tokens copies as text only (TARGETS has no "text/html"), the
// text being the design's own form with both tokens, and pastes back with them; a PNG that xclip holds
// pastes as an "Image" of its pixel size.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_paste_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
const config = mkdtempSync(join(tmpdir(), 'olvik-x11-canvas-paste-'));
mkdirSync(join(config, 'olvik'));
writeFileSync(join(config, 'olvik', 'settings.json'),
  JSON.stringify({ onboarded: true, autosave: false, fetch_from_web: false }));
const page = join(config, 'page.html');
writeFileSync(page, `<!doctype html><html><body style="margin:0">
<div data-name="Card" style="width:300px;height:200px;background:#eef"></div>
</body></html>`);

// xclip owns the clipboard with the file's bytes under `target` (it stays in the background serving them).
const hold = (target, file) => {
  execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-i', file], { stdio: ['ignore', 'ignore', 'ignore'] });
};
const holdText = (text) => {
  execFileSync('xclip', ['-selection', 'clipboard'], { input: text, stdio: ['pipe', 'ignore', 'ignore'] });
};
const targets = () => run('xclip', '-selection', 'clipboard', '-t', 'TARGETS', '-o').split('\n').map((line) => line.trim());

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' }, args: [page] });
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  const client = new Client({ name: 'x11-canvas-paste', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result)}`);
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
    throw new Error(`${what}: not within ${timeout} ms`);
  };
  const document = await eventually('the page open', async () => {
    const listed = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
    return listed.length === 1 ? listed[0].document : null;
  });
  const html = async () => {
    const result = await client.callTool({ name: 'get_html', arguments: { document, include_ids: false } });
    assert.notEqual(result.isError, true, JSON.stringify(result));
    return result.content.map((item) => item.text ?? '').join('');
  };
  const keys = (...names) => run('xdotool', 'key', '--delay', '60', ...names);
  // The page small in the top left; a click in the middle of the window lands on empty canvas, which
  // clears the selection and gives the canvas the keyboard.
  await call('set_viewport', { document, zoom: 0.25, pan_x: 0, pan_y: 0 });
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  const empty = [Math.round(Number(geometry.WIDTH) * 0.55), Math.round(Number(geometry.HEIGHT) * 0.7)];
  const focusEmpty = async () => {
    run('xdotool', 'mousemove', '--window', window, String(empty[0]), String(empty[1]), 'click', '1');
    await sleep(250);
  };

  // 1. A page held as text/html only.
  const held = join(config, 'held.html');
  writeFileSync(held, '<html><body><h2 style="color: rgb(200, 0, 0)">From a page</h2><p>Second line</p></body></html>');
  hold('text/html', held);
  await until('xclip holds the page', () => targets().includes('text/html'));
  assert.ok(!targets().includes('UTF8_STRING') && !targets().includes('text/plain'), `targets ${targets()}`);
  await focusEmpty();
  keys('ctrl+v');
  await eventually('the page pasted', async () => (await html()).includes('From a page'));
  assert.ok((await html()).includes('Second line'));
  shoot('page-pasted');

  // 2. Plain text with a less-than sign: one paragraph.
  holdText('a < b');
  await until('xclip holds the text', () => targets().includes('UTF8_STRING'));
  await focusEmpty();
  keys('ctrl+v');
  await eventually('the paragraph pasted', async () => (await html()).includes('a &lt; b'));
  const paragraph = /<p [^>]*>a &lt; b<\/p>/.exec(await html());
  assert.ok(paragraph, 'one p element');
  assert.ok(paragraph[0].includes('font-size: 16px') && paragraph[0].includes('#000000'), paragraph[0]);

  // 3. A layer that uses a chain of tokens copies as text only, with both tokens.
  await call('set_tokens', { document, tokens: { '--blue-500': '#3b82f6', '--brand': 'var(--blue-500)' } });
  await call('set_tokens', { document, mode: 'dark', tokens: { '--blue-500': '#1e40af' } });
  const written = await call('write_html', {
    document,
    html: '<div data-name="Tokened" style="width: 80px; height: 40px; background-color: var(--brand)"></div>',
  });
  const ids = written.node_ids ?? written.ids ?? written.nodes?.map((node) => node.id);
  assert.ok(ids && ids.length === 1, JSON.stringify(written));
  await call('select_nodes', { document, node_ids: ids });
  await sleep(200);
  keys('ctrl+c');
  await until('the copy on the clipboard', () => run('xclip', '-selection', 'clipboard', '-o').startsWith('<!--olvik-->'));
  assert.ok(!targets().includes('text/html'), `a copy offers no HTML flavour: ${targets()}`);
  const copied = execFileSync('xclip', ['-selection', 'clipboard', '-o']).toString('utf8');
  assert.ok(copied.startsWith('<!--olvik--><style>\n'), copied.slice(0, 80));
  assert.ok(copied.includes('--brand: var(--blue-500)') && copied.includes('--blue-500: #3b82f6'), copied);
  assert.ok(copied.includes('[data-theme="dark"]') && copied.includes('#1e40af'), copied);
  // Pasted with nothing selected: a second Tokened, still linked to the token.
  await focusEmpty();
  keys('ctrl+v');
  await eventually('the copy pasted', async () => ((await html()).match(/data-name="Tokened"/g) ?? []).length === 2);
  assert.equal(((await html()).match(/background-color: var\(--brand\)/g) ?? []).length, 2);
  shoot('copy-pasted');

  // 4. A picture held as image/png: an "Image" of its pixel size.
  const png = join(config, 'held.png');
  execFileSync('convert', ['-size', '37x23', 'xc:#c83232', png]);
  hold('image/png', png);
  await until('xclip holds the picture', () => targets().includes('image/png'));
  await focusEmpty();
  keys('ctrl+v');
  await eventually('the picture pasted', async () => /<img [^>]*data-name="Image"/.test(await html()));
  const image = /<img [^>]*data-name="Image"[^>]*>/.exec(await html())[0];
  assert.ok(image.includes('width: 37px') && image.includes('height: 23px'), image);
  shoot('picture-pasted');

  await client.close();
  process.stdout.write('canvas paste on X: every step held\n');
} finally {
  await instance.stop();
}
