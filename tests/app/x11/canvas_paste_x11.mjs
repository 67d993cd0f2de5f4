// Paste and copy on a real X desktop, read back by an agent over the official MCP SDK client: a page that
// xclip holds as "text/html" alone (no text target) pastes as layers; plain text "a < b" pastes as one
// paragraph; a layer that uses a chain of tokens copies as text only (TARGETS has no "text/html"), the
// text being the design's own form with both tokens, and pastes back with them; a PNG that xclip holds
// pastes as an "Image" of its pixel size.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_paste_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { screenshots, sleep, until } from './desktop.mjs';
import { clickAt, clipboardTargets as targets, clipboardText, eventually, freshConfig, holdFile as hold, holdText, keys,
  openPage } from './canvas_session.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const config = freshConfig('canvas-paste', `<!doctype html><html><body style="margin:0">
<div data-name="Card" style="width:300px;height:200px;background:#eef"></div>
</body></html>`);

const { instance, window, geometry, client, call, document, html } = await openPage(program, config, 'x11-canvas-paste');
try {
  // The page small in the top left; a click in the middle of the window lands on empty canvas.
  await call('set_viewport', { document, zoom: 0.25, pan_x: 0, pan_y: 0 });
  const focusEmpty = () => clickAt(window, geometry, 0.55, 0.7);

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
  await until('the copy on the clipboard', () => clipboardText().startsWith('<!--olvik-->'));
  assert.ok(!targets().includes('text/html'), `a copy offers no HTML flavour: ${targets()}`);
  const copied = clipboardText();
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
