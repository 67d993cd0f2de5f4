// Copy and paste between Chromium and the program on a real X desktop, read back over the official MCP SDK
// client: Chromium (headed, through Playwright) copies a selected heading and paragraph (TARGETS lists
// text/html) and Ctrl+V on the canvas gives layers holding the texts with the colours and sizes Chromium's
// getComputedStyle gave; the program copies a layer that uses a chain of tokens, pasted into a pre-wrap
// contenteditable element in Chromium its textContent is `xclip -o` byte for byte, and that text copied
// back from Chromium into a second design gives the same HTML, ids aside, both tokens there; that text as
// HTML under the stored form's base sheet renders in Chromium as the agent's screenshot of the layer shows
// it (olvik-probe compare: at most 2 % of pixels differ at threshold 0.1).
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_paste_chromium_x11.mjs OLVIK SHOTS OLVIK-PROBE
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { chromium } from 'playwright-core';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots, probe] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const shoot = screenshots(shots);

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
const config = mkdtempSync(join(tmpdir(), 'olvik-x11-paste-chromium-'));
mkdirSync(join(config, 'olvik'));
writeFileSync(join(config, 'olvik', 'settings.json'),
  JSON.stringify({ onboarded: true, autosave: false, fetch_from_web: false }));
const page = join(config, 'page.html');
writeFileSync(page, `<!doctype html><html><body style="margin:0">
<div data-name="Card" style="width:300px;height:200px;background:#eef"></div>
</body></html>`);
const targets = () => run('xclip', '-selection', 'clipboard', '-t', 'TARGETS', '-o').split('\n').map((line) => line.trim());
const clipboardText = () => execFileSync('xclip', ['-selection', 'clipboard', '-o']).toString('utf8');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' }, args: [page] });
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  headless: false,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--window-position=0,0', '--window-size=700,500'],
});
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  const client = new Client({ name: 'x11-paste-chromium', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result)}`);
    return result.structuredContent.data ?? result.structuredContent;
  };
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
  const html = async (doc, ids = true) => {
    const result = await client.callTool({ name: 'get_html', arguments: { document: doc, include_ids: ids } });
    return result.content.map((item) => item.text ?? '').join('');
  };
  const keys = (...names) => run('xdotool', 'key', '--delay', '60', ...names);
  const focusEmpty = async () => {
    run('xdotool', 'windowactivate', '--sync', window);
    const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
      .map((line) => line.split('=')));
    run('xdotool', 'mousemove', '--window', window, String(Math.round(Number(geometry.WIDTH) * 0.55)),
      String(Math.round(Number(geometry.HEIGHT) * 0.7)), 'click', '1');
    await sleep(250);
  };
  await call('set_viewport', { document, zoom: 0.25, pan_x: 0, pan_y: 0 });

  // 1. Chromium copies a heading and a paragraph.
  const tab = await browser.newPage();
  await tab.setContent(`<!doctype html><html><body style="margin:20px">
<h1 id="h" style="color: rgb(200, 30, 30); font-size: 40px; font-family: 'DejaVu Sans'">Heading from Chromium</h1>
<p id="p" style="color: rgb(20, 90, 160); font-size: 18px; font-family: 'DejaVu Sans'">Paragraph from Chromium</p>
<div id="box" contenteditable="true" style="white-space: pre-wrap; width: 600px; min-height: 100px; border: 1px solid #ccc"></div>
</body></html>`);
  await tab.bringToFront();
  const expected = await tab.evaluate(() => ['h', 'p'].map((id) => {
    const style = getComputedStyle(document.getElementById(id));
    return { color: style.color, size: style.fontSize };
  }));
  await tab.evaluate(() => {
    const range = document.createRange();
    range.setStartBefore(document.getElementById('h'));
    range.setEndAfter(document.getElementById('p'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await tab.keyboard.press('Control+C');
  await until('Chromium offers text/html', () => targets().includes('text/html'));
  shoot('chromium-copied');
  await focusEmpty();
  keys('ctrl+v');
  await eventually('the heading pasted', async () => (await html(document)).includes('Paragraph from Chromium'));
  const written = await html(document);
  const idNear = (text) => {
    const at = written.indexOf(text);
    const open = written.lastIndexOf('<', at);
    return /data-id="([^"]+)"/.exec(written.slice(open, at))[1];
  };
  const styles = await call('get_computed_styles', { document, node_ids: [idNear('Heading from Chromium'), idNear('Paragraph from Chromium')] });
  const layers = styles.nodes ?? styles.layers ?? styles;
  const flat = JSON.stringify(layers);
  writeFileSync(join(shots, 'computed-styles.json'), JSON.stringify(layers, null, 1));
  assert.equal(layers.length, 2, flat.slice(0, 500));
  expected.forEach((want, i) => {
    const [r, g, b] = want.color.match(/\d+/g).map(Number);
    const hex = `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`.toUpperCase();
    assert.equal(layers[i].styles.color.toUpperCase(), hex, `${layers[i].name}: Chromium gave ${want.color}`);
    assert.equal(layers[i].styles['font-size'], want.size, layers[i].name);
  });
  shoot('chromium-pasted');

  // 2. The program's copy of a layer with chained tokens, pasted into the pre-wrap contenteditable.
  await call('set_tokens', { document, tokens: { '--blue-500': '#3b82f6', '--brand': 'var(--blue-500)' } });
  await call('set_tokens', { document, mode: 'dark', tokens: { '--blue-500': '#1e40af' } });
  const made = await call('write_html', {
    document,
    html: '<div data-name="Tokened" style="width: 80px; height: 40px; padding: 8px; background-color: var(--brand)">'
      + '<div style="width: 30px; height: 12px; border-radius: 4px; background-color: #ffffff"></div></div>',
  });
  const ids = made.node_ids ?? made.ids ?? made.nodes?.map((node) => node.id);
  await call('select_nodes', { document, node_ids: ids });
  run('xdotool', 'windowactivate', '--sync', window);
  await sleep(200);
  keys('ctrl+c');
  await until('the copy on the clipboard', () => clipboardText().startsWith('<!--olvik-->'));
  assert.ok(!targets().includes('text/html'), `no HTML flavour: ${targets()}`);
  const copied = clipboardText();
  await tab.bringToFront();
  await tab.click('#box');
  await tab.keyboard.press('Control+V');
  const pasted = await eventually('Chromium pasted the text', async () => {
    const text = await tab.evaluate(() => document.getElementById('box').textContent);
    return text.length > 0 ? text : null;
  });
  assert.equal(pasted, copied, 'textContent equals xclip -o byte for byte');
  shoot('in-chromium');

  // The text as HTML under the stored form's base sheet (the writer's own constant) against the layer as
  // the agent's screenshot shows it.
  const writer = readFileSync(join(here, '../../../src/design-core/html/writer.cpp'), 'utf8');
  const literal = /BASE_SHEET =([\s\S]*?);\n/.exec(writer)[1];
  const base = [...literal.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => JSON.parse(`"${m[1]}"`)).join('');
  const render = await browser.newPage({ viewport: { width: 400, height: 300 } });
  await render.setContent(`<!doctype html><html><head><style>${base}</style></head><body>${copied}</body></html>`);
  const theirs = join(shots, 'chromium-render.png');
  const ours = join(shots, 'layer-screenshot.png');
  await (await render.$('[data-name="Tokened"]')).screenshot({ path: theirs });
  await render.close();
  const picture = await client.callTool({ name: 'get_screenshot', arguments: { document, node_id: ids[0], scale: 1 } });
  const image = picture.content.find((item) => item.type === 'image');
  assert.ok(image, JSON.stringify(picture).slice(0, 300));
  writeFileSync(ours, Buffer.from(image.data, 'base64'));
  const compared = JSON.parse(execFileSync(probe, ['compare', ours, theirs, '--threshold', '0.1']).toString());
  const share = compared.differing_share ?? compared.share;
  assert.ok(share <= 0.02, `the render differs in ${(100 * share).toFixed(2)} % of pixels: ${JSON.stringify(compared)}`);

  // 3. Copied back from Chromium into a second design: the same layers, ids aside, both tokens there.
  await tab.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById('box'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await tab.keyboard.press('Control+C');
  await until('Chromium holds the text again', () => targets().includes('text/html'));
  const second = (await call('create_document', { name: 'Second' })).document;
  await eventually('the second design in front', async () => {
    const listed = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
    return listed.length === 2;
  });
  await focusEmpty();
  keys('ctrl+v');
  await eventually('pasted into the second design', async () => (await html(second, false)).includes('Tokened'));
  const strip = (text) => text.replace(/ data-canvas-[xy]="[^"]*"/g, '');
  const original = strip((await client.callTool({ name: 'get_html', arguments: { document, node_id: ids[0], include_ids: false } }))
    .content.map((item) => item.text ?? '').join(''));
  const back = strip(await html(second, false));
  assert.ok(back.includes(original.trim()), `the copy back:\n${back}\nthe original:\n${original}`);
  const tokens = await call('get_tokens', { document: second });
  const tokenText = JSON.stringify(tokens);
  assert.ok(tokenText.includes('--brand') && tokenText.includes('--blue-500'), tokenText);
  shoot('second-design');

  await client.close();
  process.stdout.write('paste with Chromium on X: every step held\n');
} finally {
  await browser.close();
  await instance.stop();
}
