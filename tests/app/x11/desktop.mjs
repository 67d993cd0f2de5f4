// What the node end-to-end scripts on a real X desktop share: running a command, waiting for a state,
// the window's name as the window manager reads it, and numbered pictures of the whole screen.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

export const run = (command, ...args) => execFileSync(command, args, { encoding: 'utf8' }).trim();
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Resolves with the probe's first truthy answer; throws, naming `what` and the last answer, after `timeout` ms.
export async function until(what, probe, timeout = 15000) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    try {
      last = probe();
      if (last) return last;
    } catch (error) {
      last = error.message;
    }
    await sleep(100);
  }
  throw new Error(`${what}: still ${JSON.stringify(last)}`);
}

// The window's _NET_WM_NAME as the window manager reads it.
export function windowName(window) {
  const line = run('xprop', '-id', window, '_NET_WM_NAME');
  const m = /= "(.*)"$/.exec(line);
  return m ? m[1] : line;
}
export async function expectName(window, name) {
  await until(`the window named "${name}"`, () => windowName(window) === name);
}

// A function taking a picture of the whole screen into `folder` as "NN-name.png", numbered in order; it
// answers the picture's path.
export function screenshots(folder) {
  mkdirSync(folder, { recursive: true });
  let step = 0;
  return (name) => {
    step += 1;
    const path = join(folder, `${String(step).padStart(2, '0')}-${name}.png`);
    run('import', '-window', 'root', path);
    return path;
  };
}
