// Oracle: the layer editing and reading tools of a headless Olvik as the official MCP SDK client sees
// them, and the rollback of a failed edit over MCP.
// Usage: node layer_tools_sdk.mjs OLVIK
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startHeadless } from '../../oracle/headless_instance.mjs';

const [program] = process.argv.slice(2);
const olvik = await startHeadless(program);
const client = new Client({ name: 'layer-tools-oracle', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(olvik.url)));

// A call's text, its tool's own object (the document block's data) and revision.
async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  const text = result.content.filter((c) => c.type === 'text').map((c) => c.text).join('');
  const block = result.structuredContent ?? {};
  return { text, data: block.data, revision: block.revision, isError: result.isError === true };
}
async function ok(name, args) {
  const answer = await call(name, args);
  assert.equal(answer.isError, false, `${name}: ${answer.text}`);
  return answer;
}
async function fails(name, args) {
  const answer = await call(name, args);
  assert.equal(answer.isError, true, `${name} should fail: ${answer.text}`);
  return answer.text;
}
const node = async (id) => JSON.parse((await ok('get_node', { node_id: id })).text);

try {
  // A design to work in: the front tab, or a new one.
  if ((await call('get_document')).isError) await ok('create_document', { name: 'Oracle' });

  // ---- undo and redo on empty histories ----
  assert.deepEqual((await ok('undo')).data, { can_undo: false, can_redo: false });
  assert.equal((await ok('undo')).text, 'Undone.');
  assert.equal((await ok('redo')).text, 'Redone.');

  // ---- create_artboard: the first artboard, min-height without a height ----
  const created = await ok('create_artboard', { name: 'Hero', width: 400 });
  assert.match(created.text, /^Created artboard n\d+ <div> "Hero" 400×100/);
  const artboard = created.data.node_id;
  assert.deepEqual(created.data.warnings, []);
  const hero = await node(artboard);
  assert.equal(hero.style['min-height'], '100px');
  assert.equal(hero.style.height, undefined);
  assert.equal(hero.box_on_canvas.height, 100);

  // ---- write_html: one root, three layers root first ----
  const written = await ok('write_html', { html: '<div><p>a</p><p>b</p></div>', target_id: artboard });
  assert.ok(written.text.startsWith('Inserted 3 layer(s):\n'), written.text);
  assert.equal(written.data.node_ids.length, 1);
  assert.equal(written.data.all_node_ids.length, 3);
  const [frame, pa, pb] = written.data.all_node_ids;
  assert.equal(frame, written.data.node_ids[0]);
  assert.deepEqual((await node(frame)).children, [pa, pb]);

  // ---- update_styles: an empty value removes, a layer named twice counts twice ----
  await ok('update_styles', { updates: [{ node_ids: [frame], styles: { padding: '4px', opacity: '0.5' } }] });
  const styled = await ok('update_styles', {
    updates: [{ node_ids: [frame, frame], styles: { opacity: '', 'border-radius': '3px' } }],
  });
  assert.equal(styled.text, 'Updated 2 layer(s).');
  assert.deepEqual(styled.data, { node_ids: [frame, frame], warnings: [] });
  const frameStyle = (await node(frame)).style;
  assert.equal(frameStyle.opacity, undefined);
  assert.equal(frameStyle.padding, '4px');
  assert.equal(frameStyle['border-radius'], '3px');

  // ---- set_text with a line break ----
  assert.equal((await ok('set_text', { node_id: pa, text: 'one\ntwo' })).text, `Text set on ${pa}`);
  assert.equal((await node(pa)).text, 'one\ntwo');

  // ---- move_nodes: three layers onto the canvas, then index -1 appends ----
  const three = (await ok('write_html', { html: '<div>x</div><div>y</div><div>z</div>', target_id: frame })).data.node_ids;
  assert.equal((await ok('move_nodes', { node_ids: three, x: 100, y: 100 })).text, 'Moved 3 layer(s).');
  const ys = [];
  for (const id of three) ys.push((await node(id)).box_on_canvas.y);
  assert.deepEqual(ys, [100, 120, 140]);
  for (const id of three) assert.equal((await node(id)).parent, null);
  await ok('move_nodes', { node_ids: [pa], parent_id: frame, index: -1 });
  assert.deepEqual((await node(frame)).children, [pb, pa]);
  await ok('move_nodes', { node_ids: [pa], parent_id: frame, index: 0 });
  assert.deepEqual((await node(frame)).children, [pa, pb]);

  // ---- duplicate_nodes: a duplicated artboard lands right of all ----
  const before = await ok('get_tree', { depth: 1 });
  let right = -Infinity;
  for (const root of before.data.nodes) right = Math.max(right, root.box_on_canvas.x + root.box_on_canvas.width);
  const duplicated = await ok('duplicate_nodes', { node_ids: [artboard] });
  assert.equal(duplicated.data.node_ids.length, 1);
  assert.equal(duplicated.text, `Duplicated: ${duplicated.data.node_ids[0]}`);
  const copy = await node(duplicated.data.node_ids[0]);
  assert.ok(copy.box_on_canvas.x >= right, `copy at ${copy.box_on_canvas.x}, right edge ${right}`);

  // ---- rename_node: an empty name removes the layer name (the schema asks for `name`) ----
  await ok('rename_node', { node_id: artboard, name: '  Landing ' });
  assert.equal((await node(artboard)).name, 'Landing');
  assert.equal((await ok('rename_node', { node_id: artboard, name: '' })).text, `Renamed ${artboard}`);
  assert.equal((await node(artboard)).name, 'Frame');
  assert.match(await fails('rename_node', { node_id: artboard }), /^Invalid arguments/);

  // ---- select_nodes: with zoom_to, and an empty list ----
  const selected = await ok('select_nodes', { node_ids: [pa, pb], zoom_to: true });
  assert.equal(selected.text, 'Selected 2 layer(s).');
  assert.deepEqual((await ok('get_document')).data.selection, [pa, pb]);
  assert.equal((await ok('select_nodes', { node_ids: [], zoom_to: true })).text, 'Selected 0 layer(s).');
  assert.deepEqual((await ok('get_document')).data.selection, []);

  // ---- undo and redo: one step per edit ----
  const html = async () => (await ok('get_html')).data.html;
  const named = await html();
  await ok('set_text', { node_id: pb, text: 'changed' });
  const changed = await html();
  assert.deepEqual((await ok('undo')).data.can_redo, true);
  assert.equal(await html(), named);
  assert.deepEqual((await ok('redo')).data, { can_undo: true, can_redo: false });
  assert.equal(await html(), changed);
  assert.deepEqual((await ok('redo')).data, { can_undo: true, can_redo: false });

  // ---- rollback over MCP ----
  // A failure before anything changed: the reader's text alone; nothing moves.
  const html0 = await html();
  const revision0 = (await ok('get_document')).revision;
  assert.equal(
    await fails('update_styles', { updates: [{ node_ids: [frame, 'n99999'], styles: { width: '10px' } }] }),
    'no layer with id n99999');
  assert.equal(await html(), html0);
  assert.equal((await ok('get_document')).revision, revision0);
  // A second update failing after the first applied: rolled back, with the note of the new revision.
  const message = await fails('update_styles', {
    updates: [{ node_ids: [frame], styles: { width: '10px' } }, { node_ids: ['n99999'], styles: { width: '1px' } }],
  });
  const note = message.match(/^no layer with id n99999 \(changes were rolled back; the document is now at revision (\d+)\)$/);
  assert.ok(note, message);
  assert.ok(Number(note[1]) > revision0);
  assert.equal(await html(), html0);
  // The undo list is as before: one undo takes back the text edit that came before the failures.
  await ok('undo');
  assert.equal(await html(), named);
  console.log('layer tools oracle: ok');
} finally {
  await client.close().catch(() => {});
  await olvik.stop();
}
