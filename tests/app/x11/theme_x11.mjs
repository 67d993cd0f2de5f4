// The theme panel with a real pointer and keyboard on a real X desktop: the program with a document key in
// the desktop keyring, New Design, a token and a layer that uses it made by an agent through the official
// MCP SDK client; xdotool opens the Theme tab, double-clicks the token's name, types accent and presses
// Return; get_tokens and get_html then hold --accent and no --color-brand.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node theme_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// Where things are in the window: under the tab bar (40 px) the left panel's header (36 px) with its
// tabs (Layers, Theme, Assets); below it the theme panel's 28 px header, the "Colors" heading (28 px) and
// the first row (28 px), whose name cell starts 32 px in.
const THEME_TAB = { x: 72, y: 40 + 18 };
const FIRST_NAME = { x: 60, y: 40 + 36 + 28 + 28 + 14 };

const config = freshConfig('theme');

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-theme');
  await call('set_tokens', { tokens: { '--color-brand': '#3366FF' } });
  await call('write_html', {
    html: '<div data-name="Card" style="width: 200px; height: 100px; background-color: var(--color-brand)"></div>',
  });
  await sleep(400);
  const text = async (tool) => JSON.stringify(await call(tool));
  assert.match(await text('get_tokens'), /--color-brand/);
  const move = (x, y) => run('xdotool', 'mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));

  move(THEME_TAB.x, THEME_TAB.y);
  run('xdotool', 'click', '1');
  await sleep(400);
  shoot('theme-open');
  move(FIRST_NAME.x, FIRST_NAME.y);
  run('xdotool', 'click', '--repeat', '2', '--delay', '80', '1');
  await sleep(300);
  run('xdotool', 'type', '--delay', '30', 'accent');
  shoot('typed');
  run('xdotool', 'key', 'Return');
  let tokens = '';
  for (let i = 0; i < 100; i += 1) {
    tokens = await text('get_tokens');
    if (tokens.includes('--accent')) break;
    await sleep(100);
  }
  assert.match(tokens, /--accent/);
  assert.doesNotMatch(tokens, /--color-brand/);
  const html = await text('get_html');
  assert.match(html, /var\(--accent\)/);
  assert.doesNotMatch(html, /--color-brand/);
  shoot('renamed');
  await client.close();
  process.stdout.write('theme panel on X: the rename reached the tokens and the HTML\n');
} finally {
  await instance.stop();
}
