// Oracle: a design an agent builds through the official MCP SDK client survives saving and reopening in
// a new process. Inline-level layers (an inline-flex button, a sized inline-block, a picture inside text,
// a span), a component made from the button and its instance, a select of several options, tokens with a
// dark mode, a shader fill written as its data-shader attributes, three pages and several artboards:
// saved with the document key from the desktop keyring, reopened by a second instance, every page's
// tree (boxes included), every layer's computed styles and the components read the same; saved again,
// the stored form inside the file (document.html) is byte-equal to the first one.
// Usage: node round_trip_sdk.mjs OLVIK OLVIK-FILE   (inside tests/app/keyring/session.sh)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startOlvik } from './olvik_instance.mjs';

const [program, olvikFile] = process.argv.slice(2);
assert.equal(process.env.OLVIK_KEYRING_SESSION, '1', 'run inside tests/app/keyring/session.sh');
const PASSPHRASE = 'correct horse battery staple';
execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
  'Olvik document key', 'account', 'documents'], { input: PASSPHRASE });
const scratch = mkdtempSync(join(tmpdir(), 'olvik-round-trip-'));
// A 2×2 opaque red PNG.
const PNG = 'data:image/png;base64,' +
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII=';

// One tool call on the instance's document that must succeed.
function caller(olvik, document) {
  return async (name, args = {}) => {
    const result = await olvik.call(name, document ? { document, ...args } : args);
    assert.equal(result.isError, false, `${name} ${JSON.stringify(args)}: ${result.text}`);
    return result.data;
  };
}

// Every page's outline with boxes, every layer's computed styles and the components, with the layer
// ids replaced by their order of appearance (a reopened design numbers its layers afresh) and the
// revisions left out.
async function reading(call) {
  const pages = (await call('list_pages')).pages;
  const trees = [];
  const ids = [];
  const walk = (node) => {
    ids.push(node.id);
    for (const child of node.children ?? []) walk(child);
  };
  for (const page of pages) {
    await call('show_page', { page: page.index });
    const tree = (await call('get_tree', { depth: 100 })).nodes;
    tree.forEach(walk);
    trees.push({ name: page.name, tree });
  }
  const styles = [];
  for (const page of pages) {
    await call('show_page', { page: page.index });
    const onPage = [];
    trees[page.index].tree.forEach(function collect(node) {
      onPage.push(node.id);
      (node.children ?? []).forEach(collect);
    });
    if (onPage.length) styles.push((await call('get_computed_styles', { node_ids: onPage })).nodes);
  }
  await call('show_page', { page: 0 });
  const components = (await call('list_components')).components;
  const order = new Map(ids.map((id, i) => [id, `#${i}`]));
  const renumbered = JSON.parse(JSON.stringify({ trees, styles, components }), (key, value) => {
    if (key === 'node_revision' || key === 'revision') return undefined;
    if (typeof value === 'string' && order.has(value)) return order.get(value);
    return value;
  });
  return { reading: renumbered, layers: ids.length };
}

function storedForm(file) {
  return execFileSync(olvikFile, ['extract', file, 'document.html'], { input: PASSPHRASE + '\n' });
}

const instances = [];
try {
  // ---- Built by an agent ----
  const first = await startOlvik(program);
  instances.push(first);
  const made = await first.call('create_document', { name: 'Trip' });
  const call = caller(first, made.data.document);
  await call('set_tokens', { tokens: { '--brand': '#4f46e5', '--ink': '#111827', '--gap': '12px' } });
  await call('set_tokens', { tokens: { '--brand': '#818cf8', '--ink': '#f9fafb' }, mode: 'dark' });

  const board = (await call('create_artboard', { name: 'Sign up', width: 480, height: 400, x: 0, y: 0 })).node_id;
  const written = await call('write_html', { target_id: board, html:
    '<div data-name="button" style="display:inline-flex;padding:8px;background:var(--brand);color:#fff">Continue</div>' });
  const button = written.node_ids[0];
  await call('write_html', { target_id: board, html:
    '<p style="color:var(--ink);font-size:14px">Pay with <img src="' + PNG + '" style="width:16px;height:16px"> ' +
    'or <span style="display:inline-block;width:60px;height:20px;background:#eee">card</span> ' +
    'and <b>save</b> today</p>' });
  await call('write_html', { target_id: board, html: '<span style="font-weight:700">Terms</span>' });
  await call('write_html', { target_id: board, html:
    '<select name="plan"><option value="free">Free</option><optgroup label="Paid">' +
    '<option value="pro" selected>Pro</option><option value="team" disabled>Team</option></optgroup></select>' });
  await call('write_html', { target_id: board, html:
    '<div data-shader="mesh-gradient" data-speed="0" data-colors="#ff0000, #00ff00, #0000ff" ' +
    'style="width:120px;height:80px"></div>' });
  const component = (await call('create_component', { node_id: button })).component_id;
  await call('create_instance', { component_id: component, x: 600, y: 0 });

  const dark = (await call('create_artboard', { name: 'Dark', width: 320, height: 200, x: 0, y: 500 })).node_id;
  await call('write_html', { target_id: dark, html:
    '<div style="display:flex;gap:var(--gap);padding:16px;color:var(--ink)"><span>One</span><span>Two</span></div>' });
  await call('set_theme_mode', { node_ids: [dark], mode: 'dark' });

  await call('create_page', { name: 'Second' });
  await call('show_page', { page: 1 });
  for (const [name, x] of [['Left', 0], ['Right', 400]]) {
    const on = (await call('create_artboard', { name, width: 300, height: 200, x, y: 0 })).node_id;
    await call('write_html', { target_id: on, html:
      '<div style="display:grid;grid-template-columns:1fr 1fr;gap:8px;padding:8px">' +
      '<div style="display:inline-block;width:40px;height:40px;background:var(--brand)"></div><p>Cell</p></div>' });
  }
  await call('create_page', { name: 'Third' });
  await call('show_page', { page: 2 });
  const third = (await call('create_artboard', { name: 'Only', width: 200, height: 100, x: 0, y: 0 })).node_id;
  await call('write_html', { target_id: third, html: '<p>Last page</p>' });
  await call('show_page', { page: 0 });

  const before = await reading(call);
  assert.equal(before.reading.components.length, 1, JSON.stringify(before.reading.components));
  const firstFile = join(scratch, 'one', 'trip.olvik');
  execFileSync('mkdir', ['-p', join(scratch, 'one'), join(scratch, 'two')]);
  await call('save_document', { path: firstFile });
  await first.stop();
  instances.pop();

  // ---- Reopened by a new process ----
  const second = await startOlvik(program);
  instances.push(second);
  const opened = await second.call('open_document', { path: firstFile });
  assert.equal(opened.isError, false, opened.text);
  const again = caller(second, opened.data.document);
  const after = await reading(again);
  assert.equal(after.layers, before.layers, 'every layer is back');
  assert.deepEqual(after.reading.components, before.reading.components, 'the component and its instance');
  assert.deepEqual(after.reading.trees, before.reading.trees, 'every page outline and box');
  assert.deepEqual(after.reading.styles, before.reading.styles, 'every computed style');
  // The select's options, every one of them.
  const html = (await second.call('get_html', { document: opened.data.document })).text;
  for (const kept of ['value="free"', 'value="team" disabled', 'label="Paid"', 'value="pro" selected'])
    assert.ok(html.includes(kept), `${kept} in ${html}`);

  // ---- Saved again: the same stored form ----
  const secondFile = join(scratch, 'two', 'trip.olvik');
  await again('save_document', { path: secondFile });
  const once = storedForm(firstFile);
  const twice = storedForm(secondFile);
  assert.ok(once.length > 0);
  assert.equal(twice.toString('utf8'), once.toString('utf8'), 'the second stored form equals the first');
  console.log(`round trip oracle: ${before.layers} layers on 3 pages kept, the stored form a fixed point`);
} finally {
  for (const instance of instances) await instance.stop();
  rmSync(scratch, { recursive: true, force: true });
}
