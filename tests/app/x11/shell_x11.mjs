// The program's window end to end on a real X desktop: started with a fresh configuration (onboarded,
// autosave off) and a document key in the desktop keyring, its window is titled "Olvik"; New Design gives
// "Untitled"; an agent's create_artboard through the official MCP SDK client marks it "Untitled*"; its
// save_document to Poster.olvik gives "Poster"; Ctrl+Tab brings Home back ("Olvik"); a click on the tab's
// × closes it. A picture of the screen is taken at each step (into SHOTS).
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node shell_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { expectName, run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The key the program finds in the keyring at start, and a configuration that opens no dialog.
const config = freshConfig('shell');
const folder = mkdtempSync(join(tmpdir(), 'olvik-x11-designs-'));

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  assert.equal(`${geometry.WIDTH}x${geometry.HEIGHT}`, '1440x900');
  const width = Number(geometry.WIDTH);
  const clickAt = (x, y) => run('xdotool', 'mousemove', '--window', window, String(x), String(y), 'click', '1');
  await expectName(window, 'Olvik');
  shoot('home');

  // The bar: padding 12, then the menu slot, Home, the strip, New Design, Settings with 4 px gaps; the
  // 28 px buttons centred in the 39 px above the bar's border.
  clickAt(width - 4 - 28 - 4 - 28 + 14, 19);
  await expectName(window, 'Untitled');
  shoot('new-design');

  const client = new Client({ name: 'x11-shell', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const listed = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
  assert.equal(listed.length, 1);
  const document = listed[0].document;
  const made = await client.callTool({ name: 'create_artboard', arguments: { document, name: 'Poster', width: 400, height: 300 } });
  assert.notEqual(made.isError, true, JSON.stringify(made));
  await expectName(window, 'Untitled*');
  shoot('agent-edit');

  const saved = await client.callTool({ name: 'save_document', arguments: { document, path: join(folder, 'Poster.olvik') } });
  assert.notEqual(saved.isError, true, JSON.stringify(saved));
  await expectName(window, 'Poster');
  shoot('saved');

  run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'ctrl+Tab');
  await expectName(window, 'Olvik');
  shoot('home-again');

  // The tab's × (shown while the pointer is over the tab): the first tab is 220 px from x 72 (padding 12,
  // the 24 px menu button, Home, 4 px gaps).
  run('xdotool', 'mousemove', '--window', window, '150', '19');
  await sleep(200);
  clickAt(72 + 220 - 6 - 8, 19);
  let documents = [];
  for (let i = 0; i < 50; i += 1) {
    documents = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
    if (documents.length === 0) break;
    await sleep(100);
  }
  assert.deepEqual(documents, []);
  await expectName(window, 'Olvik');
  shoot('tab-closed');
  await client.close();
  process.stdout.write('shell on X: every step held\n');
} finally {
  await instance.stop();
}
