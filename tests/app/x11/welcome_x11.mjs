// The first start end to end on a real X desktop (openbox): with an empty configuration and a document
// key in the desktop keyring, the window opens on Home with the welcome over it (a click on New Design
// reaches nothing behind it); Space, Tab, Space, Tab, Space lead through its three steps; settings.json
// then holds onboarded true, the bar is reachable, and a second start shows no welcome. Pictures of each
// step go into SHOTS.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node welcome_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { expectName, run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
// Nothing in it: no settings.json, no recent files.
const config = mkdtempSync(join(tmpdir(), 'olvik-x11-welcome-'));
const settingsFile = join(config, 'olvik', 'settings.json');
const settings = () => (existsSync(settingsFile) ? JSON.parse(readFileSync(settingsFile, 'utf8')) : null);

async function start() {
  // No cloud service, as in a default build: designs can only stay on this computer.
  const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb', OLVIK_API_URL: '/' } });
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  await sleep(400);
  const width = Number(/WIDTH=(\d+)/.exec(run('xdotool', 'getwindowgeometry', '--shell', window))[1]);
  // New Design: the second button from the bar's right end.
  const newDesign = () => run('xdotool', 'mousemove', '--window', window, String(width - 4 - 28 - 4 - 28 + 14), '19',
    'click', '1');
  return { instance, window, newDesign };
}

{
  const { instance, window, newDesign } = await start();
  try {
    await expectName(window, 'Olvik');
    shoot('welcome-intro');
    // The welcome is modal: the bar behind it takes no click.
    newDesign();
    await sleep(500);
    await expectName(window, 'Olvik');
    const keys = (name) => run('xdotool', 'key', '--window', window, '--clearmodifiers', name);
    keys('space');
    await sleep(300);
    shoot('welcome-saving');
    keys('Tab');
    keys('space');
    await sleep(300);
    shoot('welcome-agents');
    assert.equal(settings()?.onboarded, false);
    keys('Tab');
    keys('space');
    await until('onboarded in settings.json', () => settings()?.onboarded === true);
    assert.equal(settings().local_first, true);
    assert.equal(settings().auto_update, true);
    await sleep(300);
    shoot('welcome-finished');
    newDesign();
    await expectName(window, 'Untitled');
  } finally {
    await instance.stop();
  }
}

{
  const { instance, window, newDesign } = await start();
  try {
    shoot('second-start');
    newDesign();
    await expectName(window, 'Untitled');
  } finally {
    await instance.stop();
  }
}
process.stdout.write('first start on X: welcomed once\n');
