// The signed-in session end to end on a real X desktop: a live token in the desktop keyring (service
// "Olvik account", account "session") that the fake cloud service answers on /me with a profile. Ctrl+,
// opens Settings; its Account page shows the e-mail and the organisation (a picture). File → Sign Out,
// chosen from the menu button with xdotool, leaves the page offering the sign-in (its picture differs
// from the signed-in one where the account row stands), the keyring item gone and POST /auth/logout in
// the service's log with the session's token id.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node account_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { expectName, run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const fakeCloud = fileURLToPath(new URL('../cloud/fake_cloud.py', import.meta.url));
const token = 'x11-live-session-token';
const tokenId = createHash('sha256').update(token).digest('hex').slice(0, 12);
const session = ['application', 'olvik', 'service', 'Olvik account', 'account', 'session'];
const lookup = () => {
  try {
    return execFileSync('secret-tool', ['lookup', ...session], { encoding: 'utf8' });
  } catch {
    return '';  // secret-tool ends with 1 when nothing matches
  }
};

const work = mkdtempSync(join(tmpdir(), 'olvik-x11-account-'));
const portFile = join(work, 'port');
const logFile = join(work, 'log.jsonl');
const fake = spawn('python3', [fakeCloud, '--port-file', portFile, '--log', logFile, '--max-seconds', '150'],
  { stdio: 'inherit' });
const requests = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '').split('\n').filter(Boolean)
  .map((line) => JSON.parse(line));
const logged = (method, path) => requests().find((r) => r.method === method && r.path === path);

let instance;
try {
  const port = await until('the fake service\'s port', () => existsSync(portFile) && readFileSync(portFile, 'utf8'));
  const api = `http://127.0.0.1:${port}`;
  const profile = { user: { email: 'ada@example.org' }, organization: { id: 'org-7', name: 'Analytical Engines' } };
  const made = await fetch(`${api}/_admin/token`, { method: 'POST', body: JSON.stringify({ token, profile }) });
  assert.equal(made.ok, true);

  execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
    'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
  execFileSync('secret-tool', ['store', '--label', 'Olvik account', ...session], { input: token });
  assert.equal(lookup(), token);

  const config = mkdtempSync(join(tmpdir(), 'olvik-x11-account-config-'));
  mkdirSync(join(config, 'olvik'));
  writeFileSync(join(config, 'olvik', 'settings.json'), JSON.stringify({ onboarded: true }));
  instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb', OLVIK_API_URL: api } });

  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  await expectName(window, 'Olvik');
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  const [left, top] = [Number(geometry.X), Number(geometry.Y)];
  const key = (...keys) => run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', ...keys);
  const clickAt = (x, y) => run('xdotool', 'mousemove', '--window', window, String(x), String(y), 'click', '1');

  // The stored session is checked at start: /me with its token, and account.json holds the profile.
  const checked = await until('the check of the stored session', () => logged('GET', '/me'));
  assert.equal(checked.token, tokenId);
  const profileFile = join(config, 'olvik', 'account.json');
  await until('account.json written', () => existsSync(profileFile) &&
    JSON.parse(readFileSync(profileFile, 'utf8')).user?.email === 'ada@example.org');

  key('ctrl+comma');
  await expectName(window, 'Settings');
  await sleep(300);
  // The sidebar under the 40 px tab bar: 16 px padding, the 28 px search box, 14 px, then 30 px entries
  // 2 px apart; "Account" is the second.
  clickAt(60, 40 + 16 + 28 + 14 + 32 + 15);
  await sleep(300);
  const signedIn = shoot('signed-in');

  // The menu button (12 px from the left, 24 px, centred in the 39 px bar): its popup's first menu is
  // "File"; Right opens it on its first entry, Up wraps to the last ("Quit") and once more is "Sign Out".
  const shown = () => run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n').length;
  const windows = shown();
  clickAt(12 + 12, 19);
  await until('the menu popup shown', () => shown() > windows);
  key('Down', 'Right');
  await until('the File menu shown', () => shown() > windows + 1);
  key('Up', 'Up');
  await sleep(200);
  shoot('sign-out-chosen');
  key('Return');

  await until('the keyring item removed', () => lookup() === '');
  const logout = await until('the logout in the service\'s log', () => logged('POST', '/auth/logout'));
  assert.equal(logout.token, tokenId);
  await until('account.json removed', () => !existsSync(profileFile));
  await sleep(400);
  const signedOut = shoot('signed-out');

  // The account row (right of the 220 px sidebar, under the page's title) as seen signed in and signed
  // out: the e-mail and organisation gave way to the sign-in offer.
  const crop = `700x120+${left + 220}+${top + 40 + 40}`;
  const region = (path, name) => {
    const out = join(shots, `account-row-${name}.png`);
    run('convert', path, '-crop', crop, '+repage', out);
    return out;
  };
  const before = region(signedIn, 'signed-in');
  const after = region(signedOut, 'signed-out');
  let differing;
  try {
    differing = execFileSync('compare', ['-metric', 'AE', before, after, 'null:'], { encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    differing = String(error.stderr);  // compare ends with 1 when the pictures differ
  }
  assert.ok(Number.parseFloat(differing) > 200, `the account row did not change on sign-out: ${differing} pixels`);
  // The token itself is neither on the program's error stream nor in the service's log.
  assert.equal(instance.said.join('\n').includes(token), false, 'the token was printed');
  assert.equal(readFileSync(logFile, 'utf8').includes(token), false, 'the token is in the service\'s log');
  process.stdout.write(`account on X: every step held (${Number.parseFloat(differing)} pixels of the row changed)\n`);
} finally {
  if (instance) await instance.stop();
  fake.kill();
}
