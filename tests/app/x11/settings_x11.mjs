// The Settings tab end to end on a real X desktop: Ctrl+, opens it (the window is named "Settings");
// on "Agents" the endpoint row's Copy puts exactly the server's address on the clipboard (read with
// xclip), and the official MCP SDK client given that copied text lists the program's 59 tools; on
// "General", "Save automatically" turned off writes `"autosave": false` to settings.json. A picture of the
// screen is taken of every page (into SHOTS).
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node settings_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { expectName, run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
const config = mkdtempSync(join(tmpdir(), 'olvik-x11-settings-'));
mkdirSync(join(config, 'olvik'));
const settingsFile = join(config, 'olvik', 'settings.json');
writeFileSync(settingsFile, JSON.stringify({ onboarded: true }));

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  await expectName(window, 'Olvik');
  const key = (...keys) => run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', ...keys);
  const clickAt = (x, y) => run('xdotool', 'mousemove', '--window', window, String(x), String(y), 'click', '1');

  key('ctrl+comma');
  await expectName(window, 'Settings');
  await sleep(300);

  // The sidebar under the 40 px tab bar: 16 px padding, the 28 px search box, 14 px, then 30 px entries
  // 2 px apart.
  const entry = (index) => [60, 40 + 16 + 28 + 14 + index * 32 + 15];
  const pages = ['general', 'account', 'encryption', 'agents', 'about'];
  for (const [index, name] of pages.entries()) {
    clickAt(...entry(index));
    await sleep(250);
    shoot(name);
  }

  // Agents: from the search box, the sixth button is the endpoint's Copy.
  const search = [110, 40 + 16 + 14];
  clickAt(...entry(3));
  clickAt(...search);
  await sleep(200);
  key('Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'space');
  const copied = await until('the address on the clipboard', () =>
    execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', timeout: 5000 }));
  assert.equal(copied, `http://127.0.0.1:${instance.port}/mcp`);
  shoot('copied');
  const client = new Client({ name: 'x11-settings', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(copied)));
  const { tools } = await client.listTools();
  assert.equal(tools.length, 59);
  await client.close();

  // General: the first control after the search box is "Save automatically".
  clickAt(...entry(0));
  clickAt(...search);
  await sleep(200);
  key('Tab', 'space');
  await until('autosave off in settings.json', () => JSON.parse(readFileSync(settingsFile, 'utf8')).autosave === false);
  shoot('autosave-off');
  process.stdout.write('settings on X: every step held\n');
} finally {
  await instance.stop();
}
