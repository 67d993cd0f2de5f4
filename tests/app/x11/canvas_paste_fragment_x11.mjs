// A browser's fragment pasted on a real X desktop, read back over the official MCP SDK client: headed
// Chromium (through Playwright) copies a card's heading, text and two buttons; Ctrl+V on the canvas with
// nothing selected gives one frame of those layers, centred in the view, its texts in the families
// Chromium computes, and the heading's and the text's boxes within 0.5 px of Chromium's boxes for the
// copied markup laid out in a container of the frame's width.
// Usage, inside tests/app/keyring/session.sh and tests/app/x11/session.py:
//   node canvas_paste_fragment_x11.mjs OLVIK SHOTS
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { run, screenshots, sleep, until } from './desktop.mjs';
import { boxOf } from './olvik_window.mjs';
import { clipboardTargets as targets, eventually, freshConfig, keys, openPage } from './canvas_session.mjs';

const [program, shots] = process.argv.slice(2);
const shoot = screenshots(shots);
// An artboard larger than the view, in a colour nothing else has: its pixels on the screen are the view.
const BOARD = 'rgb(250,20,200)';
const config = freshConfig('paste-fragment', `<!doctype html><html><body style="margin:0">
<div data-name="Backdrop" style="width:4000px;height:3000px;background:rgb(250,20,200)"></div>
</body></html>`);

const { instance, window, client, call, document } = await openPage(program, config, 'x11-paste-fragment');
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  headless: false,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--window-position=0,0', '--window-size=700,500'],
});
try {
  await call('set_viewport', { document, zoom: 1, pan_x: 0, pan_y: 0 });
  await call('select_nodes', { document, node_ids: [] });

  // Chromium copies the card's heading, text and buttons.
  const tab = await browser.newPage();
  await tab.setContent(`<!doctype html><html><body style="margin:20px">
<div id="card" style="width: 320px; padding: 16px; border: 1px solid #ddd; font-family: 'DejaVu Sans'">
<h3 id="h" style="font-family: 'DejaVu Serif'; font-size: 22px; margin: 0 0 8px; color: rgb(17, 24, 39)">Starter plan</h3>
<p id="t" style="font-size: 14px; margin: 0 0 12px; color: rgb(75, 85, 99)">Everything a small team needs to begin.</p>
<button id="b1">Choose</button> <button id="b2">Compare</button>
</div></body></html>`);
  await tab.bringToFront();
  const families = await tab.evaluate(() => ['h', 't'].map((id) => getComputedStyle(document.getElementById(id)).fontFamily));
  await tab.evaluate(() => {
    const range = document.createRange();
    range.setStartBefore(document.getElementById('h'));
    range.setEndAfter(document.getElementById('b2'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await tab.keyboard.press('Control+C');
  await until('Chromium offers text/html', () => targets().includes('text/html'));
  const copied = run('xclip', '-selection', 'clipboard', '-t', 'text/html', '-o');
  writeFileSync(join(shots, 'copied.html'), copied);

  // The view on the screen: where the backdrop shows.
  run('xdotool', 'windowactivate', '--sync', window);
  run('xdotool', 'mousemove', '--window', window, '2', '2');
  await sleep(1500);
  const [vx, vy, vw, vh] = boxOf(shoot('view'), BOARD);
  // A click on the view gives the canvas the keys; it selects the backdrop, so the agent clears the
  // selection again before the paste.
  run('xdotool', 'mousemove', String(vx + vw - 20), String(vy + vh - 20), 'click', '1');
  await sleep(300);
  await call('select_nodes', { document, node_ids: [] });
  keys('ctrl+v');
  const tree = await eventually('the fragment pasted', async () => {
    const now = await call('get_tree', { document, depth: 3 });
    const roots = now.children ?? now.nodes ?? now.roots ?? now;
    return Array.isArray(roots) && roots.length === 2 ? roots : null;
  });
  shoot('pasted');
  const frame = tree.find((node) => node.name !== 'Page');
  writeFileSync(join(shots, 'tree.json'), JSON.stringify(frame, null, 1));
  assert.equal(frame.children.length, 3, JSON.stringify(frame).slice(0, 400));
  const box = frame.box_on_canvas;
  // Centred in the view: zoom 1 from the canvas's origin, so the view's centre is its own half size.
  assert.ok(Math.abs(box.x + box.width / 2 - vw / 2) <= 1 && Math.abs(box.y + box.height / 2 - vh / 2) <= 1,
    `the frame ${JSON.stringify(box)} in a view of ${vw} × ${vh}`);
  // The families Chromium computes.
  const [heading, text] = frame.children;
  const styles = await call('get_computed_styles', { document, node_ids: [heading.id, text.id] });
  const layers = styles.nodes ?? styles.layers ?? styles;
  families.forEach((family, i) => assert.equal(layers[i].styles['font-family'].replaceAll("'", '"'),
    family.replaceAll("'", '"'), layers[i].name));
  // Chromium's boxes for the copied markup in a container of the frame's width.
  const render = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await render.setContent(`<!doctype html><html><body style="margin:0"><div id="c" style="width: ${box.width}px">${copied}</div></body></html>`);
  const theirs = await render.evaluate(() => {
    const c = document.getElementById('c').getBoundingClientRect();
    return [...document.querySelectorAll('#c h3, #c p')].map((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x - c.x, y: r.y - c.y, width: r.width, height: r.height };
    });
  });
  await render.close();
  [heading, text].forEach((layer, i) => {
    const ours = layer.box_on_canvas;
    for (const key of ['x', 'y', 'width', 'height']) {
      const mine = key === 'x' ? ours.x - box.x : key === 'y' ? ours.y - box.y : ours[key];
      assert.ok(Math.abs(mine - theirs[i][key]) <= 0.5, `${layer.name} ${key}: ${mine} here, ${theirs[i][key]} in Chromium`);
    }
  });
  await client.close();
  process.stdout.write('a browser fragment pasted on X: centred, in Chromium\'s families and boxes\n');
} finally {
  await browser.close();
  await instance.stop();
}
