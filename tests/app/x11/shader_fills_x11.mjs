// Shader fills in the program's own window on a real X desktop (openbox), with a fresh configuration and a
// document key in the desktop keyring: New Design, an agent's page with an animated fill (official MCP SDK
// client); two pictures of the screen a second apart differ inside the fill's box only; the design runs
// one thread named "shaders" (/proc/PID/task/*/comm) once it has a fill, none before, and none once its tab
// is closed with Ctrl+W ("Don't Save").
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node shader_fills_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { freshConfig } from './canvas_session.mjs';
import { run, screenshots, sleep, until } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The artboard's colour places it on the screen; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
const PLAIN = '<div data-name="Plain" style="width: 120px; height: 80px; background-color: #dde4f4"></div>';
const PAGE = '<div data-name="Board" style="width: 360px; height: 240px; padding: 20px; background-color: rgb(250, 20, 200)">' +
  '<div data-name="Fill" data-shader="mesh-gradient" data-speed="1" style="width: 320px; height: 200px"></div></div>';

const config = freshConfig('shaders');

// The threads of the process named "shaders".
function shaderThreads(pid) {
  let count = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      if (readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim() === 'shaders') ++count;
    } catch {
      // the thread ended while it was listed
    }
  }
  return count;
}

const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' } });
const pid = instance.child.pid;
try {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, 'x11-shader-fills');
  // A page without fills starts no thread.
  await call('write_html', { html: PLAIN });
  await sleep(1500);
  assert.equal(shaderThreads(pid), 0, 'a design without fills runs no shader thread');
  await call('write_html', { html: PAGE });
  await call('set_viewport', { zoom: 1, pan_x: 60, pan_y: 200, activate: true });
  await call('select_nodes', { node_ids: [] });
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await until('one shader thread', () => shaderThreads(pid) === 1 || null);
  // The agent's marks fade (1.6 s) and the first frames land.
  await sleep(2500);
  const first = shoot('fill-1');
  await sleep(1000);
  const second = shoot('fill-2');
  const [bx, by, bw, bh] = boxOf(first, BOARD);
  assert.deepEqual([bw, bh], [360, 240], 'the artboard on the screen at zoom 1');
  const fill = [bx + 20, by + 20, 320, 200];
  // The canvas around the artboard, 150 pixels each way (the tab bar's agent mark moves on its own).
  const around = [bx - 150, by - 150, bw + 300, bh + 300];
  const crop = `${around[2]}x${around[3]}+${around[0]}+${around[1]}`;
  const changed = run('convert', '(', first, '-crop', crop, '+repage', ')', '(', second, '-crop', crop, '+repage', ')',
    '-compose', 'difference', '-composite', '-colorspace', 'gray', '-threshold', '0', '-format', '%@', 'info:');
  const m = /^(\d+)x(\d+)\+(\d+)\+(\d+)$/.exec(changed);
  assert.ok(m && Number(m[1]) > 0 && Number(m[2]) > 0, `the two pictures do not differ (${changed})`);
  const [dx, dy, dw, dh] = [Number(m[3]) + around[0], Number(m[4]) + around[1], Number(m[1]), Number(m[2])];
  assert.ok(dx >= fill[0] && dy >= fill[1] && dx + dw <= fill[0] + fill[2] && dy + dh <= fill[1] + fill[3],
    `the pictures differ at ${changed}, outside the fill ${fill.join(',')}`);
  assert.ok(dw > fill[2] / 2 && dh > fill[3] / 2, `the fill moved over most of its box (${changed})`);
  assert.equal(shaderThreads(pid), 1, `one shader thread for the design: ${shaderThreads(pid)}`);
  await client.close().catch(() => {});
  // Ctrl+W asks about the unsaved design; Tab from "Save" to "Don't Save", then Space.
  run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'ctrl+w');
  await sleep(800);
  run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'Tab');
  run('xdotool', 'key', '--clearmodifiers', 'space');
  await until('no shader thread once the tab is closed', () => shaderThreads(pid) === 0 || null, 10000);
  shoot('closed');
} finally {
  await instance.stop();
}
