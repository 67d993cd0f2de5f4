// The agent tools end to end on loopback: the official MCP SDK client against a headless Olvik, each
// figure the median of repeated calls, HTTP, the server's pool, the UI thread and back included.
//   read/<tool>: the five reading tools on a design of 1,010 layers (10 artboards of 100 layers)
//   get_html 20k: get_html of a design of 20,010 layers
//   write_html 2000: write_html of 2,001 elements onto the canvas, laid out before it answers
//   update_styles 1000x4: 1,000 layers with 4 properties each
// Usage: node bench/mcp/mcp_tools_loopback.mjs OLVIK
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startHeadless } from '../../tests/app/oracle/headless_instance.mjs';

const [program] = process.argv.slice(2);
const olvik = await startHeadless(program);
const client = new Client({ name: 'bench', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(olvik.url)));

async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 600000 });
  if (result.isError) throw new Error(`${name}: ${result.content[0].text}`);
  return result.structuredContent?.data;
}
// The median time of `fn`; `after` runs untimed after each call with its answer.
async function median(times, fn, after = async () => {}) {
  const ms = [];
  for (let i = 0; i < times; i++) {
    const start = process.hrtime.bigint();
    const answer = await fn(i);
    ms.push(Number(process.hrtime.bigint() - start) / 1e6);
    await after(answer);
  }
  ms.sort((a, b) => a - b);
  return ms[Math.floor(ms.length / 2)];
}
const card = (i) => `<div style="display: flex; gap: 8px; padding: 12px; width: 320px"><h3>Card ${i}</h3>` +
  '<p>Some words of text here</p><div style="display: grid; grid-template-columns: 1fr 1fr">' +
  '<span style="height: 4px"></span>'.repeat(6) + '</div></div>';
const cards = (n) => Array.from({ length: n }, (_, i) => card(i)).join('');

async function design(name, artboards, perArtboard) {
  const document = (await client.callTool({ name: 'create_document', arguments: { name } })).structuredContent.document;
  const ids = [];
  for (let a = 0; a < artboards; a++) {
    const board = (await call('create_artboard', { document, name: `A${a}`, width: 1200 })).node_id;
    const written = await call('write_html', { document, html: cards(perArtboard), target_id: board });
    ids.push(board, ...written.all_node_ids);
  }
  return { document, ids };
}

const figures = {};
try {
  const small = await design('Small', 10, 10);
  await call('select_nodes', { document: small.document, node_ids: small.ids.slice(0, 2) });
  for (const [tool, args] of [['get_document', {}], ['get_tree', {}], ['get_selection', {}],
    ['get_node', { node_id: small.ids[1] }], ['get_html', {}]]) {
    figures[`read/${tool}`] = await median(200, () => call(tool, { document: small.document, ...args }));
  }
  figures['update_styles 1000x4'] = await median(20, (i) => call('update_styles', {
    document: small.document,
    updates: [{ node_ids: small.ids.slice(0, 1000),
      styles: { 'margin-top': `${1 + (i % 7)}px`, 'border-radius': `${1 + (i % 5)}px`, opacity: '0.9', color: '#123456' } }],
  }));
  const large = await design('Large', 20, 100);
  figures['get_html 20k'] = await median(15, () => call('get_html', { document: large.document }));
  const blank = (await client.callTool({ name: 'create_document', arguments: { name: 'Blank' } })).structuredContent.document;
  const html = `<div style="display: flex; flex-wrap: wrap; width: 2000px">${cards(200)}</div>`;
  figures['write_html 2000'] = await median(9, () => call('write_html', { document: blank, html }),
    (written) => call('delete_nodes', { document: blank, node_ids: written.node_ids }));
  for (const [name, ms] of Object.entries(figures)) console.log(`${name.padEnd(24)} ${ms.toFixed(3)} ms median`);
} finally {
  await client.close().catch(() => {});
  await olvik.stop();
}
