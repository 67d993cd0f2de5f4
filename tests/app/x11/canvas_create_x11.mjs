// Creation drags with real input on a real X desktop, each after a text edit ended and undone and a click
// elsewhere: thirty rounds of T, a click and typing, Escape, Ctrl+Z, a click on empty canvas, R, then a
// drag of eight moves from a new point. Each rectangle, read back over the official MCP SDK client, spans
// its own drag, from its press to its release, whatever the click before it; Delete then removes it.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_create_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { freshConfig, openBoard } from './canvas_session.mjs';
import { run, screenshots, sleep } from './desktop.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
const ROUNDS = 30;

// The artboard's colour is found on the screen to place the canvas; nothing else is that colour.
const BOARD = 'rgb(250,20,200)';
const PAGE = '<div data-name="Board" style="width: 640px; height: 480px; background-color: rgb(250, 20, 200)"></div>';

const config = freshConfig('canvas-create');

const { instance, client, call, move, click, keys } = await openBoard(program, config, 'x11-canvas-create',
  { page: PAGE, colour: BOARD, size: [640, 480], shoot });
try {
  const html = async () => (await call('get_html')).data.html;
  const eventually = async (what, probe, timeout = 10000) => {
    const deadline = Date.now() + timeout;
    while (Date.now() < deadline) {
      const now = await html();
      if (probe(now)) return now;
      await sleep(100);
    }
    throw new Error(`${what}: not within ${timeout} ms\n${await html()}`);
  };
  const rectangles = (now) => [...now.matchAll(/[ "]top: (-?\d+)px; left: (-?\d+)px; width: (\d+)px; height: (\d+)px; background-color: #D9D9D9/g)]
    .map((m) => m.slice(1).map(Number));

  // The canvas takes the keys once clicked on its empty part (right of the artboard).
  click(700, 300);
  await sleep(600);
  const wrong = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    // A text typed in place, ended and undone.
    keys('t');
    click(560, 40 + (round % 5) * 20);
    await sleep(150);
    run('xdotool', 'type', '--delay', '30', 'ab');
    keys('Escape', 'ctrl+z');
    await eventually('the text undone', (now) => !now.includes('>ab<'));
    // A click on empty canvas below the artboard, far from the drag to come.
    click(40 + (round % 7) * 30, 530);
    keys('r');
    // The drag: eight moves from its own press, 160 × 90.
    const from = [20 + (round % 6) * 90, 20 + (round % 5) * 80];
    move(...from);
    run('xdotool', 'mousedown', '1');
    for (let step = 1; step <= 8; step += 1) move(from[0] + 160 * step / 8, from[1] + 90 * step / 8);
    run('xdotool', 'mouseup', '1');
    const now = await eventually(`round ${round}: a rectangle`, (text) => rectangles(text).length === 1);
    const made = rectangles(now)[0];
    if (JSON.stringify(made) !== JSON.stringify([from[1], from[0], 160, 90])) {
      wrong.push(`round ${round}: top, left, width, height ${made.join(', ')}; dragged from (${from.join(', ')})`);
      shoot(`round-${round}`);
    }
    // The new rectangle is selected: Delete takes it away for the next round.
    keys('Delete');
    await eventually(`round ${round}: the rectangle deleted`, (text) => rectangles(text).length === 0);
  }
  assert.deepEqual(wrong, [], 'every rectangle spans its own drag');
  await client.close();
  process.stdout.write(`${ROUNDS} creation drags on X: each spans its own press\n`);
} finally {
  await instance.stop();
}
