// The designs named on the command line of the windowed program, as the official MCP SDK client sees them:
// they open in tabs in command-line order, and one that cannot be opened does not stop the others. Usage: node opening_task_sdk.mjs OLVIK; prints "N passed, M failed".
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from './headless_instance.mjs';

const folder = mkdtempSync(join(tmpdir(), 'olvik-opening-'));
const page = (name) => {
  const file = join(folder, `${name}.html`);
  writeFileSync(file, `<div style="width: 40px; height: 40px">${name}</div>`);
  return file;
};
const [first, second] = [page('first'), page('second')];
const instance = await startHeadless(process.argv[2], {
  args: [second, join(folder, 'missing.html'), first],
});
let passed = 0;
let failed = 0;
try {
  const client = new Client({ name: 'oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  let documents = [];
  for (let look = 0; look < 100; look++) {
    const listed = await client.callTool({ name: 'list_documents', arguments: {} });
    documents = listed.structuredContent?.documents ?? [];
    if (documents.length >= 2) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  try {
    // Pages are imported: their tabs carry the page's name and no design file.
    assert.deepEqual(documents.map((d) => d.title), ['second', 'first'], JSON.stringify(documents));
    assert.equal(documents[1].active, true);
    passed++;
  } catch (e) {
    failed++;
    console.log('FAIL: the designs open in order, once each, past the missing one:', e.message);
  }
  await client.close();
} finally {
  await instance.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
