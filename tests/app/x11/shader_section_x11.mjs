// A shader fill picked and tuned in the program's own window on a real X desktop (openbox), each control
// found the way assistive technology finds it (its AT-SPI description, the element id, read by atspi.py)
// and clicked there by xdotool: New Design, "tool-shaders", then the Mesh Gradient card; the official MCP
// SDK client's get_node shows the new frame's fill. A drag of the inspector's distortion slider changes the
// value; one undo (the SDK's `undo`) restores it.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node shader_section_x11.mjs OLVIK SHOTS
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
const clickOn = async (description) => {
  const [x, y, width, height] = await extents(description);
  run('xdotool', 'mousemove', String(x + Math.floor(width / 2)), String(y + Math.floor(height / 2)));
  run('xdotool', 'click', '1');
};

const config = freshConfig('shader-section');

const instance = await startHeadless(program, {
  configDir: config, env: { QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1' },
});
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-shader-section');
  const roots = async () => (await call('get_tree', { depth: 1 })).data.nodes;
  const before = (await roots()).length;
  await sleep(300);

  // The toolbar's Shaders button, then the first card.
  await clickOn('tool-shaders');
  await extents('shader-mesh-gradient');
  await sleep(300);
  shoot('picker');
  await clickOn('shader-mesh-gradient');
  const made = await settled('a new frame', async () => (await roots()).find((n) => n.name === 'Mesh Gradient'));
  assert.equal((await roots()).length, before + 1);
  const node = async () => (await call('get_node', { node_id: made.id })).data;
  const attribute = async (name) => {
    const pair = (await node()).attributes.find(([key]) => key === name);
    return pair ? pair[1] : undefined;
  };
  assert.equal(await attribute('data-shader'), 'mesh-gradient');
  const distortion = await attribute('data-distortion');
  assert.equal(distortion, '0.8');
  await sleep(500);
  shoot('filled');

  // The distortion slider, scrolled into the panel's view when the sections above push it down, then
  // dragged from its left quarter 60 px to the right: a new value.
  const bottom = Number(geometry.Y) + Number(geometry.HEIGHT) - 40;
  let [x, y, width, height] = await extents('shader-distortion');
  for (let turn = 0; turn < 20 && y + height > bottom; turn += 1) {
    run('xdotool', 'mousemove', String(x + Math.floor(width / 2)), String(bottom - 20), 'click', '5');
    await sleep(150);
    [x, y, width, height] = await extents('shader-distortion');
  }
  assert.ok(y + height <= bottom, `the slider is below the window at ${y}`);
  const startX = x + Math.floor(width / 4);
  const middle = y + Math.floor(height / 2);
  run('xdotool', 'mousemove', String(startX), String(middle), 'mousedown', '1');
  for (let step = 1; step <= 12; step += 1) {
    run('xdotool', 'mousemove', String(startX + step * 5), String(middle));
    await sleep(20);
  }
  run('xdotool', 'mouseup', '1');
  const dragged = await settled('a dragged distortion', async () => {
    const value = await attribute('data-distortion');
    return value !== distortion && value !== undefined ? value : undefined;
  });
  shoot('dragged');
  assert.ok(Number(dragged) > 0.8, `the drag to the right gave ${dragged}`);

  // One undo restores the value.
  await call('undo');
  await settled('the distortion restored', async () => (await attribute('data-distortion')) === distortion);
  assert.equal(await attribute('data-shader'), 'mesh-gradient', 'the fill itself stays');
  await client.close();
} finally {
  await instance.stop();
}
