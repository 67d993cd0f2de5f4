// The tab bar as a title bar and the program's own caption buttons on a real X desktop (openbox). First
// with the window manager's decorations: a double click on the empty bar maximises the window
// (_NET_WM_STATE), a second restores it, and dragging the bar 20 px moves the window 20 px. Then with
// OLVIK_DECORATIONS=client: openbox draws no frame, the minimise button makes WM_STATE Iconic, maximise
// maximises and restores, dragging the bottom right corner 50 px grows the window by 50 px, and close ends
// the window of a program with nothing unsaved. Pictures of each step go into SHOTS.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node chrome_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// A key in the keyring and a finished welcome: the window opens with no dialog over the bar.
execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });

function configuration() {
  const config = mkdtempSync(join(tmpdir(), 'olvik-x11-chrome-'));
  mkdirSync(join(config, 'olvik'));
  writeFileSync(join(config, 'olvik', 'settings.json'), JSON.stringify({ onboarded: true, autosave: false }));
  return config;
}

const geometry = (window) => {
  const fields = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
};
const states = (window) => run('xprop', '-id', window, '_NET_WM_STATE');
const maximised = (window) => {
  const line = states(window);
  return line.includes('_NET_WM_STATE_MAXIMIZED_VERT') && line.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
};
const press = (window, x, y) => run('xdotool', 'mousemove', '--window', window, String(x), String(y), 'mousedown', '1');
const clickAt = (window, x, y, count = 1) => run('xdotool', 'mousemove', '--window', window, String(x), String(y),
  'click', '--repeat', String(count), '--delay', '120', '1');

// Moves the held pointer by (dx, dy) in five steps, then lets go.
async function dragBy(dx, dy) {
  for (let step = 1; step <= 5; step += 1) {
    run('xdotool', 'mousemove_relative', '--', String(dx / 5), String(dy / 5));
    await sleep(60);
  }
  await sleep(150);
  run('xdotool', 'mouseup', '1');
  await sleep(300);
}

async function start(env) {
  const instance = await startHeadless(program, { configDir: configuration(), env: { QT_QPA_PLATFORM: 'xcb', ...env } });
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  await sleep(300);
  return { instance, window };
}

// ---- Decorated by openbox ----
{
  const { instance, window } = await start({ OLVIK_DECORATIONS: undefined });
  try {
    shoot('server-side');
    // The strip's empty middle: nothing of the bar's own there.
    clickAt(window, 500, 20, 2);
    await until('maximised by a double click', () => maximised(window));
    shoot('server-side-maximised');
    clickAt(window, 500, 20, 2);
    await until('restored by a second double click', () => !maximised(window));
    await sleep(300);
    const before = geometry(window);
    press(window, 500, 20);
    await sleep(100);
    await dragBy(20, 0);
    const after = await until('moved by the drag', () => {
      const now = geometry(window);
      return now.x !== before.x ? now : null;
    });
    assert.equal(after.x - before.x, 20, `moved from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);
    assert.equal(after.y - before.y, 0);
    shoot('server-side-moved');
  } finally {
    await instance.stop();
  }
}

// ---- The program's own decorations ----
{
  const { instance, window } = await start({ OLVIK_DECORATIONS: 'client' });
  try {
    shoot('client-side');
    // No frame from openbox: the window's extents are nothing on every side.
    const extents = await until('frame extents set', () => {
      const line = run('xprop', '-id', window, '_NET_FRAME_EXTENTS');
      return line.includes('=') ? line : null;
    });
    assert.match(extents, /= 0, 0, 0, 0$/);
    // The buttons' centres from the right edge: close 18 px, maximise 54, minimise 90.
    const button = (n) => geometry(window).width - 18 - 36 * n;
    let box;

    clickAt(window, button(1), 20);
    await until('maximised by its button', () => maximised(window));
    shoot('client-side-maximised');
    clickAt(window, button(1), 20);
    await until('restored by its button', () => !maximised(window));
    await sleep(300);

    // The bottom right corner, 50 px further out.
    box = geometry(window);
    press(window, box.width - 2, box.height - 2);
    await sleep(100);
    await dragBy(50, 50);
    const grown = await until('grown by the corner', () => {
      const now = geometry(window);
      return now.width !== box.width ? now : null;
    });
    assert.equal(grown.width - box.width, 50, `from ${JSON.stringify(box)} to ${JSON.stringify(grown)}`);
    assert.equal(grown.height - box.height, 50);
    shoot('client-side-resized');

    clickAt(window, button(2), 20);
    await until('iconic after minimise', () => run('xprop', '-id', window, 'WM_STATE').includes('Iconic'));
    shoot('client-side-minimised');
    run('xdotool', 'windowactivate', '--sync', window);
    await until('normal again', () => run('xprop', '-id', window, 'WM_STATE').includes('Normal'));
    await sleep(300);

    clickAt(window, button(0), 20);
    const id = Number(window);
    await until('the window gone from the window manager\'s list', () =>
      !run('wmctrl', '-l').split('\n').some((line) => line.trim() !== '' && Number(line.split(/\s+/)[0]) === id));
    shoot('client-side-closed');
  } finally {
    if (instance.child.exitCode === null) await instance.stop();
  }
}
process.stdout.write('window decorations on X: every step held\n');
