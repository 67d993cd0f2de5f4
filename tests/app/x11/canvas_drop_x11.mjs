// Files dragged from a GTK drag source (drag_source.py, as a file manager offers them: text/uri-list) onto
// the canvas at zoom 2 with xdotool, read back by an agent over the official MCP SDK client: "späť 1.png"
// (120 × 80) and a 30 × 20 SVG dropped on empty canvas become top-level layers of those sizes, the second
// 160 further right; dropped onto a frame, a picture's insets are in hundredths from its padding box; an
// .html file dropped is imported at the point; an unreadable .png shows one error notice (the picture of
// the screen).
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_drop_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const here = dirname(fileURLToPath(import.meta.url));

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
const config = mkdtempSync(join(tmpdir(), 'olvik-x11-canvas-drop-'));
mkdirSync(join(config, 'olvik'));
writeFileSync(join(config, 'olvik', 'settings.json'),
  JSON.stringify({ onboarded: true, autosave: false, fetch_from_web: false }));
const page = join(config, 'page.html');
writeFileSync(page, `<!doctype html><html><body style="margin:0">
<div data-name="Card" style="position:relative;width:300px;height:200px;border:4px solid #888;padding:10px;background:#eef"></div>
</body></html>`);
const files = join(config, 'files');
mkdirSync(files);
const picture = join(files, 'späť 1.png');
execFileSync('convert', ['-size', '120x80', 'xc:#3366cc', picture]);
const drawing = join(files, 'icon.svg');
writeFileSync(drawing, '<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><rect width="30" height="20" fill="#c33"/></svg>');
const dot = join(files, 'dot.png');
execFileSync('convert', ['-size', '10x10', 'xc:#33aa33', dot]);
const imported = join(files, 'imported.html');
writeFileSync(imported, '<html><body style="margin:0"><div style="width:90px;height:30px;background:#999">Imported</div></body></html>');
const broken = join(files, 'broken.png');
writeFileSync(broken, 'no picture at all');
const list = join(config, 'drag-list.txt');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' }, args: [page] });
const source = spawn('/usr/bin/python3', [join(here, 'drag_source.py'), list], { stdio: ['ignore', 'pipe', 'inherit'] });
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  const client = new Client({ name: 'x11-canvas-drop', version: '1.0.0' });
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
  const html = async () => {
    const result = await client.callTool({ name: 'get_html', arguments: { document, include_ids: true } });
    return result.content.map((item) => item.text ?? '').join('');
  };
  const idOf = async (name) => {
    const m = new RegExp(`<[a-z]+ [^>]*data-id="([^"]+)"[^>]*data-name="${name}"|<[a-z]+ [^>]*data-name="${name}"[^>]*data-id="([^"]+)"`).exec(await html());
    return m ? (m[1] ?? m[2]) : null;
  };
  const box = async (id) => (await call('get_node', { document, node_id: id })).box_on_canvas;
  const node = async (id) => call('get_node', { document, node_id: id });

  // The drag source at the bottom left of the screen, outside the program's window.
  await until('the drag source ready', () => source.stdout.read()?.toString().includes('ready'));
  const sourceWindow = await until('the drag source window', () => run('xdotool', 'search', '--name', 'olvik drag source').split('\n')[0]);
  run('xdotool', 'windowmove', '--sync', sourceWindow, '20', '1080');
  await sleep(300);
  const sourceAt = [100, 1120];
  // One drag of `paths` from the source to screen point `to`, as a person makes it.
  const drag = async (paths, to) => {
    writeFileSync(list, paths.join('\n') + '\n');
    run('xdotool', 'mousemove', String(sourceAt[0]), String(sourceAt[1]));
    await sleep(150);
    run('xdotool', 'mousedown', '1');
    for (let i = 1; i <= 4; i += 1) {
      run('xdotool', 'mousemove', String(sourceAt[0] + 6 * i), String(sourceAt[1] - 6 * i));
      await sleep(60);
    }
    for (let i = 1; i <= 12; i += 1) {
      const x = Math.round(sourceAt[0] + ((to[0] - sourceAt[0]) * i) / 12);
      const y = Math.round(sourceAt[1] + ((to[1] - sourceAt[1]) * i) / 12);
      run('xdotool', 'mousemove', String(x), String(y));
      await sleep(60);
    }
    await sleep(300);
    run('xdotool', 'mouseup', '1');
    await sleep(300);
  };

  run('xdotool', 'windowactivate', '--sync', window);
  // Zoom 2; Card's box 300 + 2 × 14 wide starts 300 view pixels down.
  await call('set_viewport', { document, zoom: 2, pan_x: 0, pan_y: 300 });
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  const [wx, wy, ww, wh] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map((key) => Number(geometry[key]));

  // 1. Two files on empty canvas above Card.
  const first = [Math.round(wx + ww * 0.5), Math.round(wy + wh * 0.2)];
  await drag([picture, drawing], first);
  const pictureId = await eventually('späť 1 inserted', () => idOf('späť 1'));
  const drawingId = await eventually('icon inserted', () => idOf('icon'));
  shoot('two-dropped');
  const p = await box(pictureId);
  const d = await box(drawingId);
  assert.deepEqual([p.width, p.height], [120, 80]);
  assert.deepEqual([d.width, d.height], [30, 20]);
  assert.equal(d.x - p.x, 160, 'the second 120 + 40 further right');
  assert.equal(d.y, p.y);
  // View and canvas points from here on: a screen pixel is half a canvas unit.
  const canvasAt = (screen) => [p.x + (screen[0] - first[0]) / 2, p.y + (screen[1] - first[1]) / 2];

  // 2. A picture onto Card: insets from its padding box, in hundredths.
  const cardId = await idOf('Card');
  const card = await box(cardId);
  const onCard = [first[0] - 40, Math.round(first[1] + (card.y + 40 - p.y) * 2) + 1];
  const into = canvasAt(onCard);
  assert.ok(into[0] > card.x + 4 && into[1] > card.y + 4, `the point ${into} lies on Card ${JSON.stringify(card)}`);
  await drag([dot], onCard);
  const dotId = await eventually('dot inserted', () => idOf('dot'));
  const dotNode = await node(dotId);
  assert.equal(dotNode.parent, cardId, 'into Card');
  const written = await html();
  const dotTag = new RegExp(`<img [^>]*data-name="dot"[^>]*>`).exec(written)[0];
  const fmt = (v) => String(Math.round(v * 100) / 100);
  assert.ok(dotTag.includes(`left: ${fmt(into[0] - (card.x + 4))}px`), `${dotTag} for ${into} on ${JSON.stringify(card)}`);
  assert.ok(dotTag.includes(`top: ${fmt(into[1] - (card.y + 4))}px`), dotTag);

  // 3. A page imported at the drop point.
  const pageAt = [first[0] + 300, first[1]];
  const before = (await call('get_tree', { document })).nodes.length;
  await drag([imported], pageAt);
  await eventually('the page imported', async () => (await call('get_tree', { document })).nodes.length === before + 1);
  const tops = (await call('get_tree', { document })).nodes;
  const importedBox = await box(tops[tops.length - 1].id);
  assert.deepEqual([importedBox.x, importedBox.y], canvasAt(pageAt));

  // 4. An unreadable picture: one error notice, on the screen's picture.
  await drag([broken], [first[0] + 100, first[1] + 60]);
  await sleep(800);
  shoot('unreadable-notice');
  assert.equal((await call('get_tree', { document })).nodes.length, before + 1, 'nothing inserted for it');

  await client.close();
  process.stdout.write('canvas drop on X: every step held\n');
} finally {
  source.kill();
  await instance.stop();
}
