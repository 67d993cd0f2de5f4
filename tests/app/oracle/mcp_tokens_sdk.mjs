// Oracle: the token, theme, export and statistics tools as the official MCP SDK client sees them on a
// headless instance. Usage: node mcp_tokens_sdk.mjs OLVIK; prints "N passed, M failed".
import assert from 'node:assert/strict';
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
  const created = await call('create_document', { name: 'Tokens' });
  const doc = created.data.document;
  const on = (args = {}) => ({ document: doc, ...args });
  const rolledBack = / \(changes were rolled back; the document is now at revision \d+\)$/;

  let card, label, boxA, boxB;
  await check('set_tokens adds two tokens and get_tokens lists them by kind', async () => {
    const set = await call('set_tokens', on({ tokens: { '--brand': '#f00', '--gap': '8px' } }));
    assert.equal(set.text, 'Updated 2 token(s).');
    assert.deepEqual(set.data, { updated_count: 2 });
    const listed = await call('get_tokens', on());
    assert.ok(listed.text.startsWith('Colors:\n  --brand: #f00  (0 layers)\n'), listed.text);
  });

  await check('one user is one layer, and mode values follow in theme order', async () => {
    const written = await call('write_html', on({
      html: '<div style="width:200px;height:100px;display:flex"><div style="background-color:var(--brand);width:20px;height:20px"></div></div>',
    }));
    assert.equal(written.isError, false, written.text);
    [card, label] = written.data.all_node_ids;
    assert.equal((await call('set_tokens', on({ tokens: { '--brand': '#0f0' }, mode: 'dark' }))).text,
                 'Updated 1 token(s) in the `dark` mode.');
    await call('set_tokens', on({ tokens: { '--brand': '#ff0' }, mode: 'contrast' }));
    const listed = await call('get_tokens', on());
    assert.match(listed.text, /^Colors:\n  --brand: #f00  \[dark: #0f0\]  \[contrast: #ff0\]  \(1 layer\)\n/);
    assert.ok(listed.text.endsWith('Modes: dark, contrast (put layers in one with set_theme_mode)\n'), listed.text);
    assert.deepEqual(listed.data.modes, { dark: { '--brand': '#0f0' }, contrast: { '--brand': '#ff0' } });
    assert.deepEqual(listed.data.tokens[0], { name: '--brand', value: '#f00', usage_count: 1 });
  });

  await check('a theme without tokens', async () => {
    const other = await call('create_document', {});
    const listed = await call('get_tokens', { document: other.data.document });
    assert.equal(listed.text, 'The document has no tokens yet. Add some with set_tokens.');
    assert.deepEqual(listed.data, { tokens: [] });
  });

  await check('an empty value removes a token; a blank mode is no mode', async () => {
    assert.equal((await call('set_tokens', on({ tokens: { '--gap': '' }, mode: '   ' }))).text, 'Updated 1 token(s).');
    const listed = await call('get_tokens', on());
    assert.deepEqual(listed.data.tokens.map((t) => t.name), ['--brand']);
  });

  await check('renames refuse a mode, and without one the mode values follow', async () => {
    const refused = await call('set_tokens', on({ rename: { '--brand': '--primary' }, mode: 'dark' }));
    assert.equal(refused.isError, true);
    assert.equal(refused.text, 'rename tokens without `mode`; their mode values follow');
    const renamed = await call('set_tokens', on({ rename: { '--brand': '--primary' } }));
    assert.equal(renamed.text, 'Updated 1 token(s).');
    const listed = await call('get_tokens', on());
    assert.deepEqual(listed.data.modes.dark, { '--primary': '#0f0' });
    assert.equal(listed.data.tokens[0].usage_count, 1);
  });

  await check('a failing second entry leaves the first unapplied and rolls the call back', async () => {
    const before = (await call('get_tokens', on())).block.revision;
    const failed = await call('set_tokens', on({ tokens: { '--ok': '1px', bad: '2px' } }));
    assert.equal(failed.isError, true);
    assert.ok(failed.text.startsWith('`bad` is not a token name; tokens start with `--`'), failed.text);
    assert.match(failed.text, rolledBack);
    const listed = await call('get_tokens', on());
    assert.ok(!listed.data.tokens.some((t) => t.name === '--ok'));
    assert.ok(listed.block.revision > before);
  });

  await check('set_theme_mode: a blank mode is the base theme, an id twice counts twice', async () => {
    const dark = await call('set_theme_mode', on({ node_ids: [card, card], mode: 'dark' }));
    assert.equal(dark.text, '2 layer(s) now use the `dark` mode.');
    assert.deepEqual(dark.data, { node_ids: [card, card], mode: 'dark' });
    const html = (await call('get_html', on({ node_id: card }))).text;
    assert.match(html, /data-theme="dark"/);
    const base = await call('set_theme_mode', on({ node_ids: [card], mode: '  ' }));
    assert.equal(base.text, '1 layer(s) now use the base theme.');
    assert.deepEqual(base.data, { node_ids: [card], mode: null });
  });

  await check('replace_tokens swaps two tokens at once', async () => {
    await call('set_tokens', on({ tokens: { '--a': '#111111', '--b': '#222222' } }));
    const written = await call('write_html', on({
      html: '<div style="width:100px;height:50px"><div style="background-color:var(--a);height:10px"></div><div style="background-color:var(--b);height:10px"></div></div>',
    }));
    const [board] = written.data.node_ids;
    [, boxA, boxB] = written.data.all_node_ids;
    const swapped = await call('replace_tokens', on({ node_ids: [board], tokens: { '--a': '--b', '--b': '--a' } }));
    assert.equal(swapped.text, 'Restyled 2 layer(s).');
    assert.deepEqual(swapped.data, { node_ids: [boxA, boxB] });
    const a = JSON.stringify((await call('get_node', on({ node_id: boxA }))).data);
    const b = JSON.stringify((await call('get_node', on({ node_id: boxB }))).data);
    assert.match(a, /var\(--b\)/);
    assert.match(b, /var\(--a\)/);

    const before = (await call('get_tokens', on())).block.revision;
    const missing = await call('replace_tokens', on({ node_ids: [board], tokens: { '--a': '--nope' } }));
    assert.equal(missing.isError, true);
    assert.equal(missing.text, 'there is no token `--nope`; add it with set_tokens first');
    assert.equal((await call('get_tokens', on())).block.revision, before);
    assert.match(JSON.stringify((await call('get_node', on({ node_id: boxA }))).data), /var\(--b\)/);

    const none = await call('replace_tokens', on({ node_ids: [label], tokens: { '--a': '--b' } }));
    assert.equal(none.text, 'Restyled 0 layer(s).');
    assert.deepEqual(none.data, { node_ids: [] });
  });

  await check('export_html: an empty node_ids exports all; React of an empty page is theme.css alone', async () => {
    const all = await call('export_html', on());
    const empty = await call('export_html', on({ node_ids: [] }));
    assert.equal(all.data.format, 'html');
    assert.equal(empty.text, all.text);
    assert.equal(all.data.html, all.text);
    const bare = await call('create_document', {});
    const react = await call('export_html', { document: bare.data.document, format: 'react' });
    assert.deepEqual(react.data.files.map((f) => f.name), ['theme.css']);
    assert.equal(react.text, '/* theme.css */\n' + react.data.files[0].content);
  });

  await check('get_stats: eight keys in order, and two calls without a paint agree', async () => {
    const first = await call('get_stats', on());
    const second = await call('get_stats', on());
    assert.deepEqual(Object.keys(JSON.parse(first.text)),
                     ['layers', 'artboards', 'fps', 'paint_ms', 'paint_ms_max', 'layout_ms', 'zoom', 'continuous_redraw']);
    assert.equal(second.text, first.text);
  });
} finally {
  await olvik.stop();
}

for (const [name, error] of results) if (error) console.log(`FAILED ${name}: ${error.message}`);
const failed = results.filter(([, e]) => e).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
