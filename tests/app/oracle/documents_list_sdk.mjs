// Oracle: a design an agent creates is in the documents list at once. The official MCP SDK client calls
// create_document and, without waiting for anything else, list_documents and get_document with the new
// id, 100 rounds, on a headless instance; every round finds the new design, ids grow by one, and the
// newest is the one in front.
// Usage: node documents_list_sdk.mjs OLVIK
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from './headless_instance.mjs';

const [program] = process.argv.slice(2);
const instance = await startHeadless(program);
try {
  const client = new Client({ name: 'oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const call = (name, args = {}) => client.callTool({ name, arguments: args });
  let previous = 0;
  for (let round = 0; round < 100; ++round) {
    const created = (await call('create_document', { name: `Round ${round}` })).structuredContent;
    const [listed, got] = await Promise.all([call('list_documents'), call('get_document', { document: created.document })]);
    const id = Number(created.document.slice(1));
    assert.ok(id > previous, `${created.document} after d${previous}`);
    previous = id;
    const documents = listed.structuredContent.documents;
    assert.equal(documents.length, round + 1, `round ${round}`);
    const found = documents.find((d) => d.document === created.document);
    assert.ok(found, `round ${round}: ${created.document} not listed`);
    assert.equal(found.title, `Round ${round}`);
    assert.equal(found.active, true, `round ${round}: the new design is in front`);
    assert.notEqual(got.isError, true, JSON.stringify(got));
    assert.equal(got.structuredContent.document, created.document);
    assert.match(got.content[0].text, new RegExp(`Round ${round} \u2014 0 artboard\\(s\\)`));
  }
  await client.close();
  console.log('100 rounds: every created design listed and addressable at once');
} finally {
  await instance.stop();
}
