// Typing into a text on a real X desktop, read back by an agent over the official MCP SDK client. Each
// part starts the program afresh (fresh configuration, a document key in the desktop keyring) on a page
// with one paragraph, opens it with a double-click and selects all of it, then:
//   1. xdotool types 'Grüße, 東京 ✓ 😀' key by key and presses Escape: get_html holds exactly it, and one
//      Ctrl+Z brings the old text back;
//   2. with Qt's compose input context and a compose file of the test's own, dead_acute then e types "é";
//   3. with ibus (its daemon started here, in this session's own D-Bus, the m17n Latin postfix engine):
//      after "e" the composition is underlined on the screen and already in the document; after "'" and
//      Return the node reads "é" and a line feed.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_typing_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHeadless } from '../oracle/headless_instance.mjs';
import { run, screenshots, sleep } from './desktop.mjs';
import { boxOf, connectTools, frontWindow } from './olvik_window.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);

// The page's colour places the canvas; the text is drawn in no colour at all, so that on the paragraph
// only the editor's own marks (selection, caret, the composition's underline) show.
const PAGE_COLOUR = 'rgb(250,20,200)';
const OLD_TEXT = 'aaaaa bbbbb';
const SIZE = 24;
const LINE = 32;
// Clear of the tool strip that floats over the canvas's left edge.
const LEFT = 160;

execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });

const eventually = async (what, probe, timeout = 15000) => {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    last = await probe();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`${what}: not within ${timeout} ms (${JSON.stringify(last)})`);
};

// The program on the page with the paragraph, `env` added; the paragraph opened and all of it selected.
async function openParagraph(name, env = {}) {
  const config = mkdtempSync(join(tmpdir(), `olvik-x11-typing-${name}-`));
  mkdirSync(join(config, 'olvik'));
  writeFileSync(join(config, 'olvik', 'settings.json'), JSON.stringify({ onboarded: true, autosave: false }));
  const page = join(config, 'page.html');
  writeFileSync(page, `<!doctype html><html><body style="margin:0;background:${PAGE_COLOUR}">
<p data-name="Words" style="margin:40px 40px 40px ${LEFT}px;width:600px;font-family:'DejaVu Sans Mono';font-size:${SIZE}px;line-height:${LINE}px;color:transparent">${OLD_TEXT}</p>
</body></html>`);
  const instance = await startHeadless(program, { configDir: config, env: { QT_QPA_PLATFORM: 'xcb', ...env }, args: [page] });
  try {
    await frontWindow(instance);
    const { client, call } = await connectTools(instance, `x11-canvas-typing-${name}`);
    const document = await eventually('the page open', async () => {
      const listed = (await call('list_documents')).documents;
      return listed.length === 1 ? listed[0].document : null;
    });
    await call('set_viewport', { document, zoom: 1, pan_x: 0, pan_y: 0 });
    await sleep(500);
    const [originX, originY] = boxOf(shoot(`${name}-page`), PAGE_COLOUR);
    const box = { x: originX + LEFT, y: originY + 40 };
    // The first word's middle, double-clicked, then everything selected.
    run('xdotool', 'mousemove', String(Math.round(box.x + 0.6 * SIZE * 2.5)), String(Math.round(box.y + LINE / 2)));
    await sleep(100);
    run('xdotool', 'click', '--repeat', '2', '--delay', '80', '1');
    await sleep(300);
    run('xdotool', 'key', 'ctrl+a');
    await sleep(300);
    // The paragraph's text as the agent reads it.
    const text = async () => {
      const answer = await call('get_html', { document });
      const html = typeof answer.data?.html === 'string' ? answer.data.html : JSON.stringify(answer);
      // A line feed is written as <br>.
      const m = /data-name="Words"[^>]*>((?:[^<]|<br>)*)<\/p>/.exec(html);
      return m ? m[1].replaceAll('<br>', '\n') : html;
    };
    return { instance, client, call, document, text, box };
  } catch (error) {
    await instance.stop();
    throw error;
  }
}

// Waits until the paragraph reads `wanted`; the failure names what it read last.
async function expectText(opened, wanted, what) {
  let last;
  try {
    await eventually(what, async () => (last = await opened.text()) === wanted);
  } catch {
    throw new Error(`${what}: the paragraph reads ${JSON.stringify(last)}, not ${JSON.stringify(wanted)}`);
  }
}

async function close(opened) {
  await opened.client.close();
  await opened.instance.stop();
}

// The longest run of dark pixels (the theme's text colour, which the composition's underline takes; the
// paragraph's own text is drawn in no colour, and the selection's outline and the caret are blue) on rows
// `y0` to `y1` from `x0` to `x1` of a picture: [length, row].
function longestDarkRun(picture, x0, y0, x1, y1) {
  const crop = `${x1 - x0}x${y1 - y0}+${x0}+${y0}`;
  const dark = new Map();
  for (const line of run('convert', picture, '-crop', crop, '+repage', 'txt:-').split('\n')) {
    const m = /^(\d+),(\d+): \((\d+),(\d+),(\d+)/.exec(line);
    if (!m) continue;
    const [x, y, r, g, b] = m.slice(1).map(Number);
    if (r < 100 && g < 100 && b < 100) {
      if (!dark.has(y)) dark.set(y, new Set());
      dark.get(y).add(x);
    }
  }
  let best = [0, -1];
  for (const [y, xs] of dark) {
    let length = 0;
    for (let x = 0; x < x1 - x0; x += 1) {
      length = xs.has(x) ? length + 1 : 0;
      if (length > best[0]) best = [length, y0 + y];
    }
  }
  return best;
}

// 1. Typed key by key, in four scripts. xdotool types a character the keymap lacks by binding it to a
// spare keycode for the one key press and unbinding it at once; on a loaded machine the program may read
// the keymap after the unbinding and the key then gives no text. A run that loses characters is tried
// once more; two in a row fail.
{
  const typed = 'Grüße, 東京 ✓ 😀';
  for (let attempt = 1; ; attempt++) {
    const opened = await openParagraph(attempt === 1 ? 'typed' : `typed-${attempt}`);
    try {
      run('xdotool', 'type', '--delay', '100', typed);
      await sleep(300);
      shoot('typed');
      run('xdotool', 'key', 'Escape');
      try {
        await expectText(opened, typed, 'the typed text in the document');
      } catch (error) {
        if (attempt >= 2) throw error;
        console.log(`${error.message}; typing again`);
        continue;
      }
      run('xdotool', 'key', 'ctrl+z');
      await expectText(opened, OLD_TEXT, 'the old text back');
      break;
    } finally {
      await close(opened);
    }
  }
}

// 2. A dead key through Qt's compose table.
{
  const compose = join(mkdtempSync(join(tmpdir(), 'olvik-x11-compose-')), 'Compose');
  writeFileSync(compose, '<dead_acute> <e> : "é"\n');
  const opened = await openParagraph('compose', { QT_IM_MODULE: 'compose', XCOMPOSEFILE: compose });
  try {
    run('xdotool', 'key', '--delay', '100', 'dead_acute', 'e');
    await expectText(opened, 'é', '"é" composed into the text');
    run('xdotool', 'key', 'Escape');
    await expectText(opened, 'é', '"é" kept');
  } finally {
    await close(opened);
  }
}

// 3. An input method: ibus with the m17n Latin postfix engine ("e" then "'" makes "é").
{
  const daemon = spawnSync('ibus-daemon', ['--daemonize', '--panel=disable', '--replace'], { encoding: 'utf8' });
  assert.equal(daemon.status, 0, `ibus-daemon: ${daemon.stderr}`);
  // Qt finds the daemon through its address file, which the program's own configuration folder would
  // hide: the file is named to it.
  const busFolder = join(process.env.XDG_CONFIG_HOME ?? join(process.env.HOME, '.config'), 'ibus', 'bus');
  const addressFile = await eventually('the ibus daemon\'s address file', async () => {
    const files = existsSync(busFolder) ? readdirSync(busFolder) : [];
    return files.length === 1 ? join(busFolder, files[0]) : null;
  });
  // The engine is set even when `ibus engine` reports a failure: its answer is read back instead.
  await eventually('the m17n engine chosen', async () => {
    spawnSync('ibus', ['engine', 'm17n:t:latn-post'], { encoding: 'utf8' });
    return spawnSync('ibus', ['engine'], { encoding: 'utf8' }).stdout.trim() === 'm17n:t:latn-post';
  });
  try {
    const opened = await openParagraph('ibus', { QT_IM_MODULE: 'ibus', IBUS_ADDRESS_FILE: addressFile });
    try {
      const before = shoot('ibus-selected');
      run('xdotool', 'key', '--delay', '100', 'e');
      await expectText(opened, 'e', 'the composition in the document');
      await sleep(300);
      const composing = shoot('ibus-composing');
      const { x, y } = opened.box;
      const [underline, row] = longestDarkRun(composing, x - 4, y, x + 200, y + LINE + 4);
      const [already] = longestDarkRun(before, x - 4, y, x + 200, y + LINE + 4);
      assert.ok(already < 4, `a dark line under the paragraph before composing (${already} pixels)`);
      assert.ok(underline >= 8, `no underline under the composition (longest run ${underline} at row ${row})`);
      assert.ok(row >= y + LINE - 4 && row <= y + LINE, `the underline's row ${row} is not the line's bottom`);
      run('xdotool', 'key', '--delay', '100', 'apostrophe', 'Return');
      await expectText(opened, 'é\n', '"é" and a line feed');
      shoot('ibus-committed');
    } finally {
      await close(opened);
    }
  } finally {
    spawnSync('ibus', ['exit']);
  }
}
process.stdout.write('typing on X: every step held\n');
