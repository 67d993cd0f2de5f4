// Oracle: the canvas's frames as the official MCP SDK client sees them on a headless instance: an
// update_styles call is painted by the next frame (get_stats counts a frame within the second after it),
// and an idle canvas reports 0 fps. Usage: node canvas_frames_sdk.mjs OLVIK; prints "N passed, M failed".
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { startOlvik } from './olvik_instance.mjs';

const olvik = await startOlvik(process.argv[2]);
const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
  } catch (e) {
    results.push([name, e]);
  }
}

try {
  const { call } = olvik;
  const created = await call('create_document', { name: 'Frames' });
  const doc = created.data.document;
  const stats = async () => JSON.parse((await call('get_stats', { document: doc })).text);
  const written = await call('write_html', {
    document: doc,
    html: '<div style="width:240px;height:160px;background-color:#e8eef8"><div style="width:80px;height:40px;background-color:#3060d0"></div></div>',
  });
  assert.equal(written.isError, false, written.text);
  const box = written.data.all_node_ids[1];

  // An agent's edit marks what it touched for 1.6 s, painted frame by frame; a second later the count is 0.
  await check('an idle canvas reports no frames', async () => {
    await sleep(3000);
    assert.equal((await stats()).fps, 0);
  });

  await check('update_styles shows in the next frame', async () => {
    const updated = await call('update_styles', { document: doc, updates: [{ node_ids: [box], styles: { 'background-color': '#d03060' } }] });
    assert.equal(updated.isError, false, updated.text);
    const deadline = Date.now() + 1000;
    let fps = 0;
    while (Date.now() < deadline && fps === 0) {
      await sleep(20);
      fps = (await stats()).fps;
    }
    assert.ok(fps >= 1, `no frame after the edit: ${fps}`);
  });

  await check('and once the marks have faded the canvas is idle again', async () => {
    await sleep(3000);
    assert.equal((await stats()).fps, 0);
  });
} finally {
  await olvik.stop();
}

for (const [name, error] of results) if (error) console.log(`FAILED ${name}: ${error.message}`);
const failed = results.filter(([, e]) => e).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
