// Oracle: the further agent tools as the official MCP SDK client sees them on a headless instance of
// the program: pages, components, multi-layer edits, search, computed styles (rendered families
// against fc-match), the viewport, batch_edit, and every one of the 59 tools called once.
// Usage: node further_tools_sdk.mjs OLVIK [families|every-tool]
//   families (default): the checks of the further tools themselves;
//   every-tool: those, then every one of the 59 tools called once on the design they built (none may answer
//   "unknown tool") and a local image_src read before the call and copied in.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from './headless_instance.mjs';

const [olvik, mode = 'families'] = process.argv.slice(2);
assert.ok(['families', 'every-tool'].includes(mode), `unknown mode ${mode}`);
const scratch = mkdtempSync(path.join(tmpdir(), 'olvik-further-'));
// A 2×2 opaque red PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII=', 'base64');

const app = await startHeadless(olvik, { env: { HOME: scratch } });
const client = new Client({ name: 'further-oracle', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(app.url)));
let documentId;

async function call(name, args = {}) {
  const full = documentId && !('document' in args) ? { ...args, document: documentId } : args;
  const result = await client.callTool({ name, arguments: full });
  const text = result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n');
  const block = result.structuredContent ?? {};
  return { isError: result.isError === true, text, data: block.data ?? block, revision: block.revision };
}
async function ok(name, args) {
  const r = await call(name, args);
  assert.equal(r.isError, false, `${name} ${JSON.stringify(args)}: ${r.text}`);
  return r;
}
async function fails(name, args) {
  const r = await call(name, args);
  assert.equal(r.isError, true, `${name} ${JSON.stringify(args)} answered ${r.text}`);
  return r.text;
}
const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 0.01, `${what}: ${a} vs ${b}`);
function sameBox(a, b, what) {
  assert.ok(a && b, `${what}: a box is missing`);
  for (const k of ['x', 'y', 'width', 'height']) near(a[k], b[k], `${what}.${k}`);
}
async function boxes(root) {
  const all = await ok('find_nodes', { node_id: root, limit: 500 });
  const own = await ok('get_node', { node_id: root });
  const out = { [root]: own.data.box_on_canvas ?? own.data.node?.box_on_canvas };
  for (const n of all.data.nodes) out[n.id] = n.box_on_canvas;
  return out;
}
const html = async () => (await ok('get_html', {})).text;
const idOf = (r) => r.data.node_id ?? r.data.node_ids?.[0];

try {
  const made = await ok('create_document', { name: 'Further' });
  documentId = made.data.document ?? made.data.id ?? made.data.document_id;
  assert.match(documentId, /^d\d+$/, JSON.stringify(made.data));

  const board = idOf(await ok('create_artboard', { name: 'Board', width: 600, height: 400, x: 0, y: 0 }));
  const card = await ok('write_html', { target_id: board, html:
    '<div style="display:flex;flex-direction:column;gap:10px;padding:16px;font-family:sans-serif;font-size:18px">' +
    '<h2 style="margin:0">Pricing</h2><p style="margin:0">Only $1 a day</p>' +
    '<div style="width:80px;height:40px;background-color:#112233"></div></div>' });
  const [column] = card.data.node_ids;
  const [title, price, swatch] = card.data.all_node_ids.slice(1);

  // ---- Pages ----
  const second = await ok('create_page', { name: 'Second' });
  assert.deepEqual(second.data.page, { index: 1, name: 'Second', artboards: 0, current: false });
  assert.ok((await fails('show_page', { page: true })).length > 0, 'a boolean page is refused by the schema');
  assert.deepEqual((await ok('list_pages')).data.pages.map((p) => [p.index, p.name, p.current]),
    [[0, 'Page 1', true], [1, 'Second', false]]);
  const before = (await ok('get_node', { node_id: swatch })).data;
  const moved = await ok('move_to_page', { node_ids: [swatch], page: 'Second' });
  assert.deepEqual(moved.data.node_ids, [swatch]);
  await ok('show_page', { page: 1 });
  const after = (await ok('get_node', { node_id: swatch })).data;
  sameBox(after.box_on_canvas ?? after.node?.box_on_canvas, before.box_on_canvas ?? before.node?.box_on_canvas,
    'move_to_page box_on_canvas');
  await ok('update_page', { page: 'Second', name: 'Moved', index: 0 });
  assert.deepEqual((await ok('list_pages')).data.pages.map((p) => p.name), ['Moved', 'Page 1']);
  await ok('create_page', { name: 'Spare' });
  await ok('delete_page', { page: 'Spare' });
  await ok('show_page', { page: 'Page 1' });

  // ---- Components ----
  const tab = idOf(await ok('write_html', { html:
    '<div style="padding:8px 12px;background-color:#eeeeee;font-family:sans-serif"><span>Tab</span></div>' }));
  const main = await ok('create_component', { node_id: tab, set: 'Tab', variant: { state: 'default' } });
  assert.deepEqual(main.data.variant, { state: 'default' });
  const selected = await ok('create_variant', { component_id: main.data.component_id, variant: { state: 'selected' } });
  await ok('update_styles', { updates: [{ node_ids: [selected.data.node_id], styles: { 'background-color': '#0000ff' } }] });
  const instance = idOf(await ok('create_instance', { component_id: main.data.component_id, x: 0, y: 600 }));
  const label = (await ok('find_nodes', { node_id: instance, kind: 'text' })).data.nodes[0].id;
  await ok('set_texts', { updates: [{ node_id: label, text: 'Home' }] });
  await ok('set_variant', { node_ids: [instance], variant: { state: 'selected' } });
  const switched = (await ok('find_nodes', { node_id: instance, kind: 'text' })).data.nodes[0];
  assert.equal(switched.text, 'Home', 'switching variants keeps overrides');
  const look = (await ok('get_computed_styles', { node_ids: [instance] })).data.nodes[0];
  assert.equal(look.styles['background-color'], (await ok('get_computed_styles', { node_ids: [selected.data.node_id] }))
    .data.nodes[0].styles['background-color']);
  await ok('detach_instance', { node_ids: [instance] });
  const detached = (await ok('get_computed_styles', { node_ids: [instance] })).data.nodes[0];
  assert.deepEqual(detached.styles, look.styles, 'detach keeps the look');
  assert.deepEqual(detached.layout, look.layout, 'detach keeps the geometry');
  const listed = (await ok('list_components')).data.components;
  assert.equal(listed.length, 2);

  // ---- update_nodes ----
  const picture = path.join(scratch, 'red.png');
  writeFileSync(picture, PNG);
  const image = idOf(await ok('write_html', { target_id: board, html: '<img src="/nowhere.png" style="width:20px;height:20px">' }));
  await ok('update_nodes', { updates: [
    { node_id: title, name: 'Heading', hidden: true, locked: true, attributes: { 'data-role': 'title', 'aria-level': '2' } }] });
  await ok('update_nodes', { updates: [{ node_id: title, hidden: false, attributes: { 'data-role': null } }] });
  const titleNode = (await ok('get_node', { node_id: title })).data;
  const titleSummary = titleNode.node ?? titleNode;
  assert.equal(titleSummary.name, 'Heading');
  assert.equal(titleSummary.locked, true);
  assert.equal(titleSummary.hidden, false);
  const page = await html();
  assert.ok(page.includes('aria-level="2"') && !page.includes('data-role'), 'attribute set and removed by null');
  assert.ok((await fails('update_nodes', { updates: [{ node_id: title, attributes: { 'data-x': 3 } }] })).length > 0);

  // ---- wrap_in_frame and ungroup keep every descendant's box ----
  const kept = await boxes(board);
  const frame = (await ok('wrap_in_frame', { node_ids: [title, price], name: 'Texts' })).data.node_id;
  const wrapped = await boxes(board);
  for (const [id, box] of Object.entries(kept)) sameBox(wrapped[id], box, `wrap ${id}`);
  await ok('ungroup', { node_ids: [frame] });
  const ungrouped = await boxes(board);
  for (const [id, box] of Object.entries(kept)) sameBox(ungrouped[id], box, `ungroup ${id}`);
  const roots = await boxes(tab);
  const outer = (await ok('wrap_in_frame', { node_ids: [tab, instance] })).data.node_id;
  for (const [id, box] of Object.entries(roots)) sameBox((await boxes(outer))[id], box, `wrap roots ${id}`);
  await ok('ungroup', { node_ids: [outer] });

  // ---- find_nodes ----
  const texts = (await ok('find_nodes', { kind: 'text' })).data;
  assert.ok(texts.total >= 3);
  assert.deepEqual((await ok('find_nodes', { text: 'ONLY $1' })).data.nodes.map((n) => n.id), [price]);
  assert.deepEqual((await ok('find_nodes', { node_id: column, styles: { 'font-size': '18px' }, kind: 'text' }))
    .data.nodes.map((n) => n.id), [title, price]);
  const firstPage = (await ok('find_nodes', { kind: 'text', limit: 1 })).data;
  assert.equal(firstPage.nodes.length, 1);
  assert.equal(firstPage.next_offset, 1);
  const secondPage = (await ok('find_nodes', { kind: 'text', limit: 1, offset: 1 })).data;
  assert.notEqual(secondPage.nodes[0].id, firstPage.nodes[0].id);
  assert.ok((await fails('find_nodes', { limit: 0 })).length > 0);

  // ---- get_computed_styles ----
  // A token the inserted HTML declares joins the document's theme.
  await ok('write_html', { target_id: board, html: '<style>:root { --ink: #123456; }</style><div style="color: var(--ink)"></div>' });
  await ok('update_styles', { updates: [{ node_ids: [price], styles: { color: 'var(--ink)' } }] });
  const computed = (await ok('get_computed_styles', { node_ids: [price, swatch] })).data.nodes;
  assert.equal(computed[0].styles['font-size'], '18px', 'inherited font size');
  assert.match(computed[0].styles['font-family'], /sans-serif/, 'inherited family');
  assert.equal(computed[0].tokens.color.reference, 'var(--ink)');
  // NOTE: sans-serif renders with Arial's metric-compatible twin, as browsers on Linux do, so
  // Fontconfig is asked for Arial; in a list the first installed family wins.
  const fcMatch = (name) => execFileSync('fc-match', ['-f', '%{family[0]}', name], { encoding: 'utf8' });
  assert.equal(computed[0].rendered_font_family, fcMatch('Arial'), 'rendered_font_family against fc-match');
  const stacked = idOf(await ok('write_html', { target_id: board,
    html: '<p style="font-family: \'No Such Family\', \'DejaVu Sans\', sans-serif">list</p>' }));
  assert.equal((await ok('get_computed_styles', { node_ids: [stacked] })).data.nodes[0].rendered_font_family,
    fcMatch('DejaVu Sans'));
  assert.equal(computed[1].layout, null, 'a layer of another page has no layout');

  // ---- set_viewport and set_debug_options ----
  assert.ok((await fails('set_viewport', { zoom: 0.01 })).length > 0);
  assert.equal((await ok('set_viewport', { zoom: 64 })).data.zoom, 64);
  assert.equal((await ok('set_viewport', { zoom: 0.02 })).data.zoom, 0.02);
  await ok('set_viewport', { fit: true });
  await ok('set_debug_options', { continuous_redraw: false });

  // ---- batch_edit ----
  const text = await ok('write_html', { target_id: board, html: '<p>counter</p>' });
  const counter = idOf(text);
  const startHtml = await html();
  const hundred = Array.from({ length: 100 }, (_, i) =>
    ({ tool: 'update_styles', arguments: { updates: [{ node_ids: [counter], styles: { 'padding-left': `${i}px` } }] } }));
  await ok('batch_edit', { operations: hundred });
  assert.notEqual(await html(), startHtml);
  await ok('undo', {});
  assert.equal(await html(), startHtml, '100 operations are one undo step');

  const failing = hundred.slice(0, 57).concat([{ tool: 'set_text', arguments: { node_id: board, text: 'x' } }]);
  const revision = (await ok('get_document', {})).revision;
  const failure = await fails('batch_edit', { operations: failing });
  assert.match(failure, /^operation 57 \(set_text\) failed: /);
  assert.match(failure, / \(changes were rolled back; the document is now at revision \d+\)$/);
  assert.equal(await html(), startHtml, 'a failed batch leaves get_html unchanged');

  const refused = [
    [{ tool: 'batch_edit', arguments: { operations: [] } }, /batch_edit can't be nested/],
    [{ tool: 'undo', arguments: {} }, /undo can't run in a batch/],
    [{ tool: 'save_document', arguments: { path: path.join(scratch, 'x.olvik') } }, /save_document can't run in a batch/],
    [{ tool: 'set_text', arguments: { node_id: counter, text: 'y', document: 'd999' } }, /one document/],
  ];
  for (const [operation, message] of refused) {
    const before = (await ok('get_document', {})).revision;
    assert.match(await fails('batch_edit', { operations: [{ tool: 'set_text', arguments: { node_id: counter, text: 'z' } }, operation] }), message);
    assert.equal((await ok('get_document', {})).revision, before, 'refused before anything runs');
  }
  const dollar = await ok('batch_edit', { operations: [
    { tool: 'create_artboard', arguments: { name: 'Batch', width: 200, x: 0, y: 900 } },
    { tool: 'write_html', arguments: { target_id: '$0', html: '<p>inside</p>' } },
    { tool: 'set_text', arguments: { node_id: '$1', text: 'Only $1 a day' } }] });
  const madeBoard = dollar.data.created.$0;
  assert.match(madeBoard, /^n\d+$/);
  const inside = (await ok('find_nodes', { node_id: madeBoard, kind: 'text' })).data.nodes;
  assert.deepEqual(inside.map((n) => n.text), ['Only $1 a day']);

  if (mode === 'families') {
    console.log('further tools oracle: the families pass');
  } else {
  // ---- A local image_src: the host reads the file before the call, the tool copies its bytes in ----
  const missing = path.join(scratch, 'missing.png');
  const unread = await ok('update_nodes', { updates: [{ node_id: image, image_src: missing }] });
  assert.deepEqual(unread.data.warnings, [`\`${missing}\` is not a readable image`]);
  const updated = await ok('update_nodes', { updates: [{ node_id: image, image_src: picture }] });
  const pictureWarnings = updated.data.warnings;

  // ---- Every tool once, none unknown ----
  const site = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<html><body><h1 style="font-family:sans-serif">Captured</h1></body></html>');
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  const pageUrl = `http://127.0.0.1:${site.address().port}/`;
  const opened = path.join(scratch, 'open.html');
  writeFileSync(opened, '<div style="width:10px;height:10px"></div>');
  const svg = idOf(await ok('write_html', { target_id: board, html: '<svg viewBox="0 0 4 4" style="width:4px;height:4px"><rect width="4" height="4"/></svg>' }));
  const spare = idOf(await ok('write_html', { target_id: board, html: '<div><span>spare</span></div>' }));
  const arguments_ = {
    get_document: {}, get_tree: { node_id: board }, get_selection: {}, get_node: { node_id: board },
    get_html: { node_id: board }, get_screenshot: { node_id: board }, get_window_screenshot: {},
    get_tokens: {}, set_tokens: { tokens: { '--spare': '4px' } }, set_theme_mode: { node_ids: [board], mode: '' },
    replace_tokens: { node_ids: [board], tokens: { '--ink': '--ink' } },
    create_artboard: { width: 100 }, write_html: { html: '<div></div>' },
    update_styles: { updates: [{ node_ids: [spare], styles: { opacity: '0.9' } }] },
    set_text: { node_id: price, text: 'Only $1 a day' }, delete_nodes: { node_ids: [] },
    move_nodes: { node_ids: [spare], parent_id: board }, duplicate_nodes: { node_ids: [spare] },
    rename_node: { node_id: spare, name: 'Spare' }, select_nodes: { node_ids: [board] }, undo: {}, redo: {},
    export_html: {}, list_fonts: {}, get_stats: {},
    find_nodes: {}, get_computed_styles: { node_ids: [board] }, list_components: {},
    create_component: { node_id: spare }, create_variant: { component_id: main.data.component_id, variant: { state: 'hover' } },
    set_variant: { node_ids: [instance], variant: { state: 'default' } },
    create_instance: { component_id: main.data.component_id }, detach_instance: { node_ids: [] },
    reset_instance: { node_ids: [] }, list_documents: {}, finished_working: { summary: 'checked every tool' },
    create_document: { name: 'Another' }, open_document: { path: opened },
    save_document: { path: path.join(scratch, 'saved.olvik') },
    update_nodes: { updates: [{ node_id: spare, name: 'Spare 2' }] }, wrap_in_frame: { node_ids: [spare] },
    ungroup: { node_ids: [column] }, get_asset: { node_id: svg }, capture_url: { url: pageUrl, width: 400 },
    compare_to_reference: { node_id: board, reference: picture }, add_asset: { path: picture },
    export_image: { node_id: board }, get_font_family_info: { families: ['sans-serif'] },
    set_texts: { updates: [{ node_id: price, text: 'Only $1 a day' }] },
    rename_nodes: { updates: [{ node_id: board, name: 'Board' }] },
    batch_edit: { operations: [{ tool: 'rename_node', arguments: { node_id: board, name: 'Board' } }] },
    list_pages: {}, create_page: {}, show_page: { page: 0 }, update_page: { page: 0, name: 'First' },
    delete_page: { page: 1 }, move_to_page: { node_ids: [svg], page: 1 }, set_viewport: { fit: true },
    set_debug_options: { continuous_redraw: false },
  };
  const { tools } = await client.listTools();
  assert.equal(tools.length, 59);
  const unknown = [];
  for (const tool of tools) {
    assert.ok(tool.name in arguments_, `no arguments for ${tool.name}`);
    const r = await call(tool.name, arguments_[tool.name]);
    if (/unknown tool/.test(r.text)) unknown.push(tool.name);
  }
  site.close();
  assert.deepEqual({ unknown, pictureWarnings }, { unknown: [], pictureWarnings: [] },
    'every tool is known, and a local image_src is read and copied in');
  console.log('further tools oracle: every tool answered');
  }
} finally {
  await client.close().catch(() => {});
  await app.stop();
  rmSync(scratch, { recursive: true, force: true });
}
