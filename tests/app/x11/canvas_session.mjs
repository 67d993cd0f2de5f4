// What the X scripts of the canvas and the panels share: a fresh configuration with a
// document key in the desktop keyring, the program opened on one page with its window in front and the
// agent tools connected (the official MCP SDK client), waiting for the agent's answers, and the clipboard
// held and read through xclip.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow, newDesign } from './olvik_window.mjs';

// Resolves with the first truthy answer of the asynchronous `probe`; throws, naming `what`, after `timeout` ms.
export async function eventually(what, probe, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const answer = await probe();
    if (answer) return answer;
    await sleep(100);
  }
  throw new Error(`${what}: not within ${timeout} ms`);
}

// A configuration folder (onboarded, no autosave, nothing fetched from the web) holding `page`, when
// given, as page.html.
export function freshConfig(name, page) {
  execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
    'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
  const config = mkdtempSync(join(tmpdir(), `olvik-x11-${name}-`));
  mkdirSync(join(config, 'olvik'));
  writeFileSync(join(config, 'olvik', 'settings.json'),
    JSON.stringify({ onboarded: true, autosave: false, fetch_from_web: false }));
  if (page !== undefined) writeFileSync(join(config, 'page.html'), page);
  return config;
}

// The program on the configuration's page: its window in front, the tools, the page's document id, and
// `html(document, includeIds)`, the get_html text of a whole design.
export async function openPage(program, config, name) {
  const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb' },
    args: [join(config, 'page.html')] });
  const { window, geometry } = await frontWindow(instance);
  const { client, call: structured } = await connectTools(instance, name);
  const call = async (tool, args = {}) => {
    const answer = await structured(tool, args);
    return answer.data ?? answer;
  };
  const document = await eventually('the page open', async () => {
    const listed = (await client.callTool({ name: 'list_documents', arguments: {} })).structuredContent.documents;
    return listed.length === 1 ? listed[0].document : null;
  });
  const html = async (of = document, includeIds = false) => {
    const result = await client.callTool({ name: 'get_html', arguments: { document: of, include_ids: includeIds } });
    assert.notEqual(result.isError, true, JSON.stringify(result));
    return result.content.map((item) => item.text ?? '').join('');
  };
  return { instance, window, geometry, client, call, document, html };
}

// The program on a New Design holding `page`, one artboard of exactly `colour` (nothing else on the screen is
// that colour) shown at zoom 1 panned by (pan, pan), nothing selected, its window in front. With the tools
// (`call` answers the structured content) and xdotool in the artboard's own coordinates: `at(x, y)` its
// screen point, `move`, `click`, `drag` (a press, eight moves, a release) and `keys`. `size`: the
// artboard's [width, height], checked on the screen.
export async function openBoard(program, config, name, { page, colour, size, pan = 40, shoot, env = {} }) {
  const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb', ...env } });
  try {
    return { instance, ...await showBoard(instance, name, { page, colour, size, pan, shoot }) };
  } catch (error) {
    await instance.stop();
    throw error;
  }
}

async function showBoard(instance, name, { page, colour, size, pan, shoot }) {
  const { window, geometry } = await frontWindow(instance);
  await newDesign(window, geometry);
  const { client, call } = await connectTools(instance, name);
  await call('write_html', { html: page });
  await call('set_viewport', { zoom: 1, pan_x: pan, pan_y: pan, activate: true });
  await call('select_nodes', { node_ids: [] });
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(2000);
  const [bx, by, bw, bh] = boxOf(shoot('page'), colour);
  assert.deepEqual([bw, bh], size, 'the artboard on the screen at zoom 1');
  const at = (x, y) => [String(Math.round(bx + x)), String(Math.round(by + y))];
  const move = (x, y) => run('xdotool', 'mousemove', ...at(x, y));
  const click = (x, y) => { move(x, y); run('xdotool', 'click', '1'); };
  const drag = (from, to) => {
    move(...from);
    run('xdotool', 'mousedown', '1');
    for (let step = 1; step <= 8; step += 1) move(from[0] + (to[0] - from[0]) * step / 8, from[1] + (to[1] - from[1]) * step / 8);
    run('xdotool', 'mouseup', '1');
  };
  const keys = (...names) => run('xdotool', 'key', '--delay', '40', ...names);
  return { window, geometry, client, call, board: [bx, by], at, move, click, drag, keys };
}

// A click at a share of the window's width and height: on empty canvas it clears the selection and gives
// the canvas the keyboard.
export async function clickAt(window, geometry, fx, fy) {
  run('xdotool', 'windowactivate', '--sync', window);
  run('xdotool', 'mousemove', '--window', window, String(Math.round(Number(geometry.WIDTH) * fx)),
    String(Math.round(Number(geometry.HEIGHT) * fy)), 'click', '1');
  await sleep(250);
}

export const keys = (...names) => run('xdotool', 'key', '--delay', '60', ...names);

// xclip owns the clipboard with the file's bytes under `target`, or with `text` as text; it stays in the
// background serving them.
export function holdFile(target, file) {
  execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-i', file], { stdio: ['ignore', 'ignore', 'ignore'] });
}
export function holdText(text) {
  execFileSync('xclip', ['-selection', 'clipboard'], { input: text, stdio: ['pipe', 'ignore', 'ignore'] });
}
export const clipboardTargets = () =>
  run('xclip', '-selection', 'clipboard', '-t', 'TARGETS', '-o').split('\n').map((line) => line.trim());
export const clipboardText = () => execFileSync('xclip', ['-selection', 'clipboard', '-o']).toString('utf8');
