// The Design panel of the program's own window on a real X desktop, found the way assistive technology
// finds it: each control by its AT-SPI description (its element id, read by atspi.py over pyatspi) and
// clicked there by xdotool. The program with a document key in the desktop keyring, New Design; with
// nothing selected, preset-Desktop is clicked; the new artboard's name in the header is double-clicked,
// "Hero" typed and Return pressed; the official MCP SDK client's get_tree then lists Hero, 1440 by 1024.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node design_panel_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';
import { connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const here = dirname(fileURLToPath(import.meta.url));

// The control's [x, y, width, height] on the screen as AT-SPI gives it, once it shows.
const extents = (description) => until(`AT-SPI showing ${description}`, () =>
  JSON.parse(execFileSync('/usr/bin/python3', [join(here, 'atspi.py'), description], { encoding: 'utf8' })));
// The first truthy answer of an asynchronous probe within 15 s.
const settled = async (what, probe) => {
  let last;
  for (let i = 0; i < 150; i += 1) {
    last = await probe();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`${what}: still ${JSON.stringify(last)}`);
};
const clickOn = async (description, count = 1) => {
  const [x, y, width, height] = await extents(description);
  run('xdotool', 'mousemove', String(x + Math.floor(width / 2)), String(y + Math.floor(height / 2)));
  run('xdotool', 'click', '--repeat', String(count), '--delay', '80', '1');
};

const config = freshConfig('design-panel');

const instance = await startHeadless(program, {
  configDir: config, env: { QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1' },
});
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-design-panel');
  const roots = async () => (await call('get_tree', { depth: 1 })).data.nodes;
  const before = (await roots()).length;
  await sleep(300);
  shoot('empty');

  await clickOn('preset-Desktop');
  await settled('a new artboard', async () => (await roots()).length === before + 1);
  await sleep(300);
  shoot('desktop');
  await clickOn('inspector-name', 2);
  await sleep(300);
  run('xdotool', 'key', 'ctrl+a');
  run('xdotool', 'type', 'Hero');
  run('xdotool', 'key', 'Return');
  const hero = await settled('Hero in get_tree', async () => (await roots()).find((n) => n.name === 'Hero'));
  shoot('hero');
  assert.equal(hero.box_on_canvas.width, 1440);
  assert.equal(hero.box_on_canvas.height, 1024);
  assert.equal((await roots()).filter((n) => n.name === 'Hero').length, 1);
  await client.close();
} finally {
  await instance.stop();
}
