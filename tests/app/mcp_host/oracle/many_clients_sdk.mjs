// Oracle: 50 official MCP SDK clients at once against a headless Olvik. Half work in documents of their
// own and pass `if_revision` on every write, half share one document without it; each writes 20 layers.
// No call may be lost, every layer must be present once, and no stale `if_revision` may be accepted.
// Usage: node many_clients_sdk.mjs OLVIK
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startHeadless } from '../../oracle/headless_instance.mjs';

const [program] = process.argv.slice(2);
const CLIENTS = 50;
const WRITES = 20;

const olvik = await startHeadless(program);
async function connect(name) {
  const client = new Client({ name, version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(olvik.url)));
  return client;
}
async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
  return { ok: result.isError !== true, text: result.content[0]?.text ?? '', block: result.structuredContent };
}
async function mustCall(client, name, args) {
  const answer = await call(client, name, args);
  assert.ok(answer.ok, `${name}: ${answer.text}`);
  return answer;
}
const newDocument = async (client, name) => (await mustCall(client, 'create_document', { name })).block.document;

// Every layer name on the document's canvas.
async function names(client, document) {
  const tree = await mustCall(client, 'get_tree', { document, depth: 1 });
  return tree.block.data.nodes.map((n) => n.name);
}

const setup = await connect('setup');
const shared = await newDocument(setup, 'Shared');

// Connected one after the other (the server caps its open connections); the calls then run all at once.
const clients = [];
for (let k = 0; k < CLIENTS; k++) clients.push(await connect(`client-${k}`));
const stale = [];
await Promise.all(clients.map(async (client, k) => {
  if (k % 2 === 0) {
    // A document of its own: every write names the revision the last answer reported.
    const document = await newDocument(client, `Own ${k}`);
    let revision = (await mustCall(client, 'get_document', { document })).block.revision;
    for (let i = 0; i < WRITES; i++) {
      const written = await mustCall(client, 'write_html',
        { document, if_revision: revision, html: `<div data-name="own-${k}-${i}"></div>` });
      revision = written.block.revision;
    }
    // A revision from before the last write is refused and writes nothing.
    const refused = await call(client, 'write_html',
      { document, if_revision: revision - 1, html: `<div data-name="stale-${k}"></div>` });
    stale.push({ k, refused });
    const own = await names(client, document);
    assert.equal(own.length, WRITES, `client ${k}: ${own}`);
    for (let i = 0; i < WRITES; i++) assert.equal(own.filter((n) => n === `own-${k}-${i}`).length, 1);
  } else {
    for (let i = 0; i < WRITES; i++)
      await mustCall(client, 'write_html', { document: shared, html: `<div data-name="shared-${k}-${i}"></div>` });
  }
}));

try {
  for (const { k, refused } of stale) {
    assert.equal(refused.ok, false, `client ${k}: a stale if_revision was accepted`);
    assert.match(refused.text, /^Document changed: expected revision \d+, current revision \d+\. Re-read before editing\.$/);
  }
  const all = await names(setup, shared);
  assert.equal(all.length, (CLIENTS / 2) * WRITES, `shared document holds ${all.length} layers`);
  for (let k = 1; k < CLIENTS; k += 2)
    for (let i = 0; i < WRITES; i++)
      assert.equal(all.filter((n) => n === `shared-${k}-${i}`).length, 1, `shared-${k}-${i}`);
  console.log(`${CLIENTS} clients, ${CLIENTS * WRITES} writes: ok`);
} finally {
  await Promise.all([setup, ...clients].map((c) => c.close().catch(() => {})));
  await olvik.stop();
}
