// The cloud designs end to end on a real X desktop: the program signed in (its session token in the desktop
// keyring, answered by the fake cloud service), the service holding two designs sealed with the keyring's
// document key.
// 1. Home lists both (a picture); a click on the first downloads it (GET in the service's log) into the
//    mirror folder and opens it in a tab titled "Poster".
// 2. An agent's create_artboard and save_document through the official MCP SDK client: PUT with If-Match
//    "1" carrying the mirror file's bytes.
// 3. The design changed "elsewhere" (the service's admin door); the next edit and save: PUT, refused (409),
//    then POST /files?name=Poster%20%28this%20computer%29 with the local bytes; the warning shows at the
//    window's bottom right (a picture); the other version keeps its bytes and revision; Home lists three.
// 4. The tab closed (Ctrl+W), the copy's trash on Home, "Delete": DELETE in the log, the mirror file gone,
//    Home lists two.
// The designs are made first by the same program signed out (offscreen), saved outside any mirror folder.
// Controls are found by their AT-SPI descriptions (atspi.py) and clicked by xdotool.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node cloud_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { expectName, run, screenshots, sleep, until } from './desktop.mjs';
import { connectTools, frontWindow } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const here = dirname(fileURLToPath(import.meta.url));
const fakeCloud = join(here, '..', 'cloud', 'fake_cloud.py');
// A loaded machine: every wait is on a condition, with room.
const patience = 45000;
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const token = 'x11-cloud-session-token';
const tokenId = sha256(token).slice(0, 12);
const organization = 'org-7';
execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });

const work = mkdtempSync(join(tmpdir(), 'olvik-x11-cloud-'));
const config = join(work, 'config');
mkdirSync(join(config, 'olvik'), { recursive: true });
writeFileSync(join(config, 'olvik', 'settings.json'), JSON.stringify({ onboarded: true, autosave: false }));
const mirror = join(config, 'olvik', 'Cloud', organization);

// The control's [x, y, width, height] on the screen as AT-SPI gives it, once it shows; null when it does not.
const extentsNow = (description) =>
  JSON.parse(execFileSync('/usr/bin/python3', [join(here, 'atspi.py'), description], { encoding: 'utf8' }));
const extents = (description) => until(`AT-SPI showing ${description}`, () => extentsNow(description), patience);
const clickOn = async (description) => {
  const [x, y, width, height] = await extents(description);
  run('xdotool', 'mousemove', String(x + Math.floor(width / 2)), String(y + Math.floor(height / 2)));
  run('xdotool', 'click', '1');
};
// The first truthy answer of an asynchronous probe.
const settled = async (what, probe) => {
  const deadline = Date.now() + patience;
  let last;
  while (Date.now() < deadline) {
    last = await probe();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`${what}: still ${JSON.stringify(last)}`);
};

// 0. Two designs made and saved by the program itself, signed out.
const designs = {};
{
  const maker = await startHeadless(program, { configDir: config, env: { OLVIK_API_URL: undefined } });
  try {
    const { client, call } = await connectTools(maker, 'x11-cloud-maker');
    for (const [name, width] of [['Poster', 400], ['Card', 320]]) {
      const { document } = await call('create_document', {});
      await call('create_artboard', { document, name, width, height: 240 });
      const path = join(work, `${name}.olvik`);
      await call('save_document', { document, path });
      designs[name] = readFileSync(path);
    }
    await client.close();
  } finally {
    await maker.stop();
  }
}

const portFile = join(work, 'port');
const logFile = join(work, 'log.jsonl');
const fake = spawn('python3', [fakeCloud, '--port-file', portFile, '--log', logFile, '--max-seconds', '400'],
  { stdio: 'inherit' });
const requests = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '').split('\n').filter(Boolean)
  .map((line) => JSON.parse(line));
const logged = (test) => until('a request in the service\'s log', () => requests().find(test), patience);
const after = (index, test) => requests().slice(index).find(test);

let instance;
try {
  const port = await until('the fake service\'s port', () => existsSync(portFile) && readFileSync(portFile, 'utf8'));
  const api = `http://127.0.0.1:${port}`;
  const admin = async (path, body = {}) => {
    const answer = await fetch(`${api}/_admin/${path}`, { method: 'POST', body: JSON.stringify(body) });
    assert.equal(answer.ok, true, `/_admin/${path}: ${answer.status}`);
    return answer.status === 200 ? answer.json() : null;
  };
  const profile = { user: { email: 'ada@example.org' }, organization: { id: organization, name: 'Analytical Engines' } };
  await admin('token', { token, profile });
  await admin('file', { id: 'f-poster', name: 'Poster', content_base64: designs.Poster.toString('base64') });
  await admin('file', { id: 'f-card', name: 'Card', content_base64: designs.Card.toString('base64') });
  execFileSync('secret-tool', ['store', '--label', 'Olvik account', 'application', 'olvik', 'service',
    'Olvik account', 'account', 'session'], { input: token });

  instance = await startHeadless(program, {
    configDir: config,
    env: { QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1', OLVIK_API_URL: api },
  });
  const { window } = await frontWindow(instance);
  await expectName(window, 'Olvik');
  const key = (...keys) => run('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', ...keys);

  // 1. Home lists both designs; a click opens the first.
  const listing = await logged((r) => r.method === 'GET' && r.path === '/files');
  assert.equal(listing.token, tokenId);
  await extents('cloud-0');
  await extents('cloud-1');
  assert.equal(extentsNow('cloud-2'), null, 'a third cloud row before any upload');
  shoot('home-two-designs');

  await clickOn('cloud-0');
  const download = await logged((r) => r.method === 'GET' && r.path === '/files/f-poster');
  assert.equal(download.token, tokenId);
  await until('the window named "Poster"', () => run('xprop', '-id', window, '_NET_WM_NAME').endsWith('= "Poster"'),
    patience);
  const local = join(mirror, 'Poster.olvik');
  assert.equal(sha256(readFileSync(local)), sha256(designs.Poster), 'the mirror file is not the downloaded design');
  shoot('opened');

  // 2. An agent's edit and save: the update names revision 1.
  const { client, call } = await connectTools(instance, 'x11-cloud');
  const documents = (await call('list_documents')).documents;
  assert.equal(documents.length, 1);
  const { document } = documents[0];
  // The save landed once the window's name loses its mark: "Poster", or after a conflict the copy's name,
  // which the tab may read already by the time the window is looked at.
  const editAndSave = async (name, saved = ['Poster']) => {
    await call('create_artboard', { document, name, width: 200, height: 100 });
    await until('the window named "Poster*"', () => run('xprop', '-id', window, '_NET_WM_NAME').endsWith('= "Poster*"'),
      patience);
    const mark = requests().length;
    await call('save_document', { document });
    await until(`the window named ${saved.map((n) => `"${n}"`).join(' or ')}`, () => {
      const line = run('xprop', '-id', window, '_NET_WM_NAME');
      return saved.some((n) => line.endsWith(`= "${n}"`));
    }, patience);
    return mark;
  };
  let mark = await editAndSave('Agent 1');
  const update = await until('the update', () => after(mark, (r) => r.method === 'PUT'), patience);
  assert.equal(update.path, '/files/f-poster');
  assert.equal(update.if_match, '"1"');
  assert.equal(update.body_sha256, sha256(readFileSync(local)));
  const updatedAt = requests().findIndex((r, i) => i >= mark && r.method === 'PUT');
  await until('the listing after the update', () => after(updatedAt, (r) => r.method === 'GET' && r.path === '/files'),
    patience);
  shoot('saved');

  // 3. Changed elsewhere; the next save goes up as a copy beside it, and says so.
  await admin('file', { id: 'f-poster', content: 'changed elsewhere' });
  const toastArea = (picture, name) => {
    const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
      .map((line) => line.split('=')));
    const [right, bottom] = [Number(geometry.X) + Number(geometry.WIDTH), Number(geometry.Y) + Number(geometry.HEIGHT)];
    const out = join(shots, `toast-${name}.png`);
    run('convert', picture, '-crop', `400x160+${right - 400}+${bottom - 160}`, '+repage', out);
    return out;
  };
  const quiet = toastArea(shoot('before-conflict'), 'before');
  mark = await editAndSave('Agent 2', ['Poster', 'Poster (this computer)']);
  const refused = await until('the second update', () => after(mark, (r) => r.method === 'PUT'), patience);
  assert.equal(refused.if_match, '"2"');
  const copy = await until('the copy', () => after(mark, (r) => r.method === 'POST' && r.path === '/files'), patience);
  assert.equal(copy.query, 'name=Poster%20%28this%20computer%29');
  // The local file takes the copy's name, so that the cloud's own "Poster" can come down as "Poster".
  const mine = join(mirror, 'Poster (this computer).olvik');
  await until('the file renamed after the copy', () => existsSync(mine) && !existsSync(local), patience);
  assert.equal(copy.body_sha256, sha256(readFileSync(mine)));
  const differing = (a, b) => {
    try {
      return Number.parseFloat(execFileSync('compare', ['-metric', 'AE', a, b, 'null:'], { encoding: 'utf8', stdio: 'pipe' }));
    } catch (error) {
      return Number.parseFloat(String(error.stderr));  // compare ends with 1 when the pictures differ
    }
  };
  const screen = join(work, 'screen.png');
  await until('the warning at the window\'s bottom right', () => {
    run('import', '-window', 'root', screen);
    return differing(quiet, toastArea(screen, 'after')) > 2000;
  }, patience);
  shoot('conflict-warning');
  const state = await (await fetch(`${api}/_admin/state`)).json();
  const byId = Object.fromEntries(state.files.map((f) => [f.id, f]));
  assert.equal(byId['f-poster'].content, 'changed elsewhere');
  assert.equal(byId['f-poster'].revision, 3);
  assert.equal(state.files.length, 3);
  // The local file now mirrors the copy, which holds its bytes, and its tab reads the copy's name.
  const index = JSON.parse(readFileSync(join(mirror, 'cloud.json'), 'utf8'));
  assert.equal(index['Poster.olvik'], undefined);
  const entry = index['Poster (this computer).olvik'];
  assert.equal(byId[entry.id].name, 'Poster (this computer)');
  assert.equal(byId[entry.id].sha256, sha256(readFileSync(mine)));
  assert.equal(entry.revision, 1);
  await expectName(window, 'Poster (this computer)');

  key('ctrl+Tab');
  await expectName(window, 'Olvik');
  await extents('cloud-2');
  shoot('home-three-designs');

  // 4. The tab closed; the copy's trash and "Delete".
  key('ctrl+Tab');
  await expectName(window, 'Poster (this computer)');
  key('ctrl+w');
  await expectName(window, 'Olvik');
  await settled('no open documents', async () => (await call('list_documents')).documents.length === 0);
  const copyId = entry.id;
  mark = requests().length;
  const beforeQuestion = shoot('home-before-question');
  await clickOn('delete-cloud-2');
  // The question's scrim darkens the whole window.
  await until('the question shown', () => {
    run('import', '-window', 'root', screen);
    return differing(beforeQuestion, screen) > 100000;
  }, patience);
  shoot('delete-question');
  // The focus starts on "Cancel"; Tab to "Delete", Space.
  key('Tab');
  key('space');
  const removal = await until('the delete', () => after(mark, (r) => r.method === 'DELETE'), patience);
  assert.equal(removal.path, `/files/${copyId}`);
  await until('the mirror file removed', () => !existsSync(mine), patience);
  await until('two cloud rows again', () => extentsNow('cloud-1') && extentsNow('cloud-2') === null, patience);
  shoot('home-after-delete');

  await client.close();
  assert.equal(instance.said.join('\n').includes(token), false, 'the token was printed');
  process.stdout.write('cloud on X: every step held\n');
} finally {
  if (instance) await instance.stop();
  fake.kill();
}
