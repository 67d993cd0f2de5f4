// The browser sign-in end to end on a real X desktop: Settings (Ctrl+,) → Account → Sign In… clicked
// with xdotool; the desktop's handler is the stand-in xdg-open (tests/app/cloud/tools, FAKE_BROWSER=late),
// which follows the address through the fake service back to the program's listener two seconds later,
// while another client (xmessage) has the focus. Then: the token the service issued is in the desktop
// keyring (service "Olvik account", account "session"), account.json holds the profile and not the token,
// the page shows the e-mail (a picture), and the active window (_NET_ACTIVE_WINDOW) is Olvik's again.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node sign_in_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { expectName, run, screenshots, sleep, until } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const fakeCloud = fileURLToPath(new URL('../cloud/fake_cloud.py', import.meta.url));
const tools = fileURLToPath(new URL('../cloud/tools', import.meta.url));
const token = 'x11-issued-session-token';
const session = ['application', 'olvik', 'service', 'Olvik account', 'account', 'session'];
const lookup = () => {
  try {
    return execFileSync('secret-tool', ['lookup', ...session], { encoding: 'utf8' });
  } catch {
    return '';
  }
};
const active = () => {
  const line = run('xprop', '-root', '_NET_ACTIVE_WINDOW');
  const m = /# (0x[0-9a-f]+)/.exec(line);
  return m ? Number.parseInt(m[1], 16) : 0;
};

const work = mkdtempSync(join(tmpdir(), 'olvik-x11-sign-in-'));
const portFile = join(work, 'port');
const fake = spawn('python3', [fakeCloud, '--port-file', portFile, '--max-seconds', '150'], { stdio: 'inherit' });
let instance;
let other;
try {
  const port = await until('the fake service\'s port', () => existsSync(portFile) && readFileSync(portFile, 'utf8'));
  const api = `http://127.0.0.1:${port}`;
  const made = await fetch(`${api}/_admin/sign_in`, { method: 'POST', body: JSON.stringify({ token }) });
  assert.equal(made.ok, true);
  execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
    'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
  assert.equal(lookup(), '');

  const config = mkdtempSync(join(tmpdir(), 'olvik-x11-sign-in-config-'));
  mkdirSync(join(config, 'olvik'));
  writeFileSync(join(config, 'olvik', 'settings.json'), JSON.stringify({ onboarded: true }));
  instance = await startHeadless(program, {
    configDir: config,
    env: { QT_QPA_PLATFORM: 'xcb', OLVIK_API_URL: api, PATH: `${tools}:${process.env.PATH}`, FAKE_BROWSER: 'late',
      FAKE_BROWSER_DELAY: '2' },
  });
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  await expectName(window, 'Olvik');
  const key = (...keys) => run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', ...keys);
  const clickAt = (x, y) => run('xdotool', 'mousemove', '--window', window, String(x), String(y), 'click', '1');
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  const width = Number(geometry.WIDTH);

  key('ctrl+comma');
  await expectName(window, 'Settings');
  await sleep(300);
  // The sidebar's second entry, "Account" (as in account_x11.mjs).
  clickAt(60, 40 + 16 + 28 + 14 + 32 + 15);
  await sleep(300);
  shoot('account-page');
  // The account row: 680 px wide from 40 px right of the 220 px sidebar, its top 84 px under the tab bar,
  // 68 px tall; the button's centre 58 px in from its right end.
  const column = Math.min(680, width - 260 - 40);
  clickAt(260 + column - 58, 40 + 84 + 34);
  await sleep(200);
  shoot('signing-in');
  assert.equal(lookup(), '', 'signed in before the browser came back');

  // Another client takes the focus while the browser is away.
  other = spawn('xmessage', ['-name', 'other', 'another client'], { stdio: 'ignore' });
  const otherWindow = await until('the other client\'s window', () =>
    run('xdotool', 'search', '--onlyvisible', '--classname', 'other').split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', otherWindow);
  assert.equal(active(), Number(otherWindow));

  await until('the token in the keyring', () => lookup() === token, 20000);
  const profileFile = join(config, 'olvik', 'account.json');
  await until('account.json written', () => existsSync(profileFile));
  const profile = readFileSync(profileFile, 'utf8');
  assert.equal(JSON.parse(profile).user.email, 'ada@example.com');
  assert.equal(profile.includes(token), false, 'the token is in account.json');
  await until('Olvik in front again', () => active() === Number(window), 5000);
  await sleep(300);
  shoot('signed-in');
  assert.equal(instance.said.join('\n').includes(token), false, 'the token was printed');
  process.stdout.write('sign-in on X: every step held\n');
} finally {
  if (other) other.kill();
  if (instance) await instance.stop();
  fake.kill();
}
