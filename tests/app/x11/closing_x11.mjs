// Closing asks first, end to end on a real X desktop (openbox), with a fresh configuration (onboarded,
// autosave off) and a document key in the desktop keyring:
// 1. an agent's create_artboard (official MCP SDK client) changes a design; Alt+F4 leaves the window open
//    with the question over it (a picture of the screen: the scrim darkens the window); Tab and Space
//    answer "Don't Save" (the focus starts on "Save"); the window closes and the program ends with 0.
// 2. Ctrl+Q with design A changed: while A's question shows, the agent edits B; after "Don't Save" for A
//    the question about B follows (the window, titled "B*", stays); "Don't Save" again ends with 0.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node closing_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { expectName, run, screenshots, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const shoot = screenshots(shots);
// The summed red, green and blue of one pixel of a picture.
function brightness(path, x, y) {
  const text = run('convert', path, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-');
  const m = /\((\d+),(\d+),(\d+)/.exec(text.split('\n')[1]);
  return Number(m[1]) + Number(m[2]) + Number(m[3]);
}
// Resolves with the exit status of the program (or the signal that ended it), or null when it is still
// running after `ms`.
function exitWithin(child, ms) {
  const ended = () => child.exitCode ?? child.signalCode;
  if (ended() !== null) return Promise.resolve(ended());
  return new Promise((done) => {
    const timer = setTimeout(() => done(null), ms);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      done(code ?? signal);
    });
  });
}

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });

async function start(label) {
  const config = mkdtempSync(join(tmpdir(), `olvik-x11-closing-${label}-`));
  mkdirSync(join(config, 'olvik'));
  writeFileSync(join(config, 'olvik', 'settings.json'), JSON.stringify({ onboarded: true, autosave: false }));
  const instance = await startHeadless(program, { configDir: config,
    env: { QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1' } });
  // The instance's own exit handler rejects a promise nobody waits for once it started.
  instance.child.removeAllListeners('exit');
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  const client = new Client({ name: `x11-closing-${label}`, version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  return { instance, window, client, x: Number(geometry.X), y: Number(geometry.Y) };
}
async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.notEqual(result.isError, true, JSON.stringify(result));
  return result.structuredContent;
}
// The element id of the program's focused control as AT-SPI gives it (atspi.py), or null.
function focused() {
  const script = 'import json, sys; sys.path.insert(0, sys.argv[1]); import atspi; print(json.dumps(atspi.focused()))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, here], { encoding: 'utf8' }));
}
// Once the question has the focus on "Save" (the window names the design a turn before the question
// opens, and a key pressed in between goes to the canvas), Tab to "Don't Save", then Space.
async function dontSave(window) {
  await until('the question, its focus on "Save"', () => focused() === 'prompt-0');
  run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'Tab');
  await until('the focus on "Don\'t Save"', () => focused() === 'prompt-1');
  run('xdotool', 'key', '--clearmodifiers', 'space');
}

// 1. Alt+F4 waits for the answer.
{
  const { instance, window, client, x, y } = await start('alt-f4');
  try {
    const made = await call(client, 'create_document', { name: 'Poster' });
    await call(client, 'create_artboard', { document: made.document, name: 'Card', width: 400, height: 300 });
    await expectName(window, 'Poster*');
    const before = brightness(shoot('changed'), x + 720, y + 120);
    run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'alt+F4');
    assert.equal(await exitWithin(instance.child, 1500), null, 'the program waits for the answer');
    assert.ok(run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)), 'the window stays');
    // The question's scrim darkens the window once it is painted (a loaded machine paints late).
    let asked = before;
    await until(`the question's scrim darkening the window from ${before}`, () => {
      asked = brightness(shoot('asked'), x + 720, y + 120);
      return asked < before - 30;
    });
    await dontSave(window);
    assert.equal(await exitWithin(instance.child, 10000), 0, 'Don\'t Save closes the last window: status 0');
  } finally {
    if (instance.child.exitCode === null && instance.child.signalCode === null) {
      await client.close().catch(() => {});
      await instance.stop();
    }
  }
}

// 2. Ctrl+Q asks about a design an agent changed while the first question waited.
{
  const { instance, window, client } = await start('quit');
  try {
    const a = (await call(client, 'create_document', { name: 'A' })).document;
    const b = (await call(client, 'create_document', { name: 'B' })).document;
    await call(client, 'create_artboard', { document: a, name: 'First', width: 200, height: 100 });
    run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'ctrl+q');
    await expectName(window, 'A*');
    shoot('asked-about-a');
    await call(client, 'create_artboard', { document: b, name: 'Second', width: 200, height: 100 });
    await dontSave(window);
    await expectName(window, 'B*');
    assert.equal(await exitWithin(instance.child, 1000), null, 'B is asked before the program ends');
    shoot('asked-about-b');
    await dontSave(window);
    assert.equal(await exitWithin(instance.child, 10000), 0, 'the quit ends with status 0');
  } finally {
    if (instance.child.exitCode === null && instance.child.signalCode === null) {
      await client.close().catch(() => {});
      await instance.stop();
    }
  }
}
process.stdout.write('closing on X: every step held\n');
