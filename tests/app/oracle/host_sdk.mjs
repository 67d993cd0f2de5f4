// Oracle: the program's MCP host as the official MCP SDK client sees it on a headless instance: the
// instructions, the documents agents list and create, the choice of a document, the agent's task, the
// document block, the connection file and the ports.
// Usage: node host_sdk.mjs OLVIK            (inside tests/app/keyring/session.sh for the passphrase cases)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from './headless_instance.mjs';

const [program] = process.argv.slice(2);
const INSTRUCTIONS = "Olvik is a native design canvas whose layers are HTML elements with CSS. Work like a designer building in the open: call list_documents first; from Home use create_document, then get_document, create_artboard, and write_html one visual group at a time so the person watches the design build. Use inline styles with px units; flexbox and grid are fully supported, and so are absolute positioning, borders, radii, shadows, gradients, and web fonts installed on the machine (see list_fonts). Elements containing only text become text layers; set font-family/size/weight/line-height/color on them or an ancestor. The document has design tokens (get_tokens): write colors, type, spacing, and radii as var(--token) so layers stay linked to the theme, and add tokens with set_tokens. For a dark version, give tokens dark values (set_tokens with mode) and put a duplicated artboard in that mode with set_theme_mode. To match a reference 1:1, capture it (capture_url, or add_asset for a screenshot) and measure with compare_to_reference. Component states (selected, on/off) are variants: create_variant, then set_variant on instances. Check your work with get_screenshot after meaningful changes, and fix overflow by setting height: fit-content (or removing fixed heights). Document edits are undoable. Use batch_edit for atomic compound edits. Results include structuredContent with document and revision; pass if_revision to reject stale edits. Re-read with find_nodes, get_tree or get_node when the person changes the design. Several documents can be open, one per tab: tools act on the one in front unless you pass `document` (ids are listed by list_documents). Other agents may be working in Olvik at the same time, and the document in front can change under you: pass `document` on every call, and if_revision on edits that depend on what you last read. While you work, the document's tab shows that an agent is working. When your task is done, call finished_working with a one-line summary; the person is told you finished.";
const keyring = process.env.OLVIK_KEYRING_SESSION === '1';

async function connect(instance) {
  const client = new Client({ name: 'oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  return client;
}
const call = (client, name, args = {}) => client.callTool({ name, arguments: args });
const errorOf = (result) => {
  assert.equal(result.isError, true, JSON.stringify(result));
  return result.content[0].text;
};

// A port that is taken while the returned server lives.
function takenPort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => resolve({ port: server.address().port, server }));
  });
}

const instances = [];
try {
  if (keyring) {
    // The document key the instance finds in the desktop keyring at start.
    execFileSync('secret-tool', ['store', '--label', 'Olvik document key', 'application', 'olvik', 'service',
      'Olvik document key', 'account', 'documents'], { input: 'correct horse battery staple' });
  }
  const instance = await startHeadless(program);
  instances.push(instance);
  const client = await connect(instance);

  // What every client reads first.
  assert.equal(client.getInstructions(), INSTRUCTIONS);
  assert.equal(Buffer.byteLength(client.getInstructions()), 2021);
  assert.deepEqual(client.getServerVersion(), { name: 'olvik', version: '0.1.0' });

  // Home in front, nothing open.
  const empty = await call(client, 'list_documents');
  assert.deepEqual(empty.structuredContent, { documents: [] });
  assert.equal(empty.content[0].text, '{\n  "documents": []\n}');
  assert.equal(errorOf(await call(client, 'get_tree')), 'no document is open');

  // Documents agents create.
  const a = (await call(client, 'create_document', { name: 'A' })).structuredContent;
  assert.deepEqual(Object.keys(a), ['document', 'title', 'path', 'revision', 'saved_revision', 'dirty', 'active',
    'artboards', 'layers']);
  assert.equal(a.title, 'A');
  assert.equal(a.path, null);
  assert.equal(a.dirty, false);
  assert.equal(a.active, true);
  assert.equal(a.revision, a.saved_revision);
  const untitled = (await call(client, 'create_document')).structuredContent;
  assert.equal(untitled.title, 'Untitled');
  assert.notEqual(untitled.document, a.document);
  const listed = (await call(client, 'list_documents')).structuredContent.documents;
  assert.deepEqual(listed.map((d) => [d.document, d.active]), [[a.document, false], [untitled.document, true]]);

  // The document argument: the error quotes what was sent.
  const first = a.document;
  const number = first.slice(1);
  assert.equal(errorOf(await call(client, 'get_tree', { document: ' ' + first })),
    `no open document \` ${first}\`; get_document lists the open ones`);
  for (const named of ['d' + first, number, 'd+' + number, first]) {
    const finished = await call(client, 'finished_working', { document: named });
    assert.equal(finished.structuredContent.document, first, named);
  }
  assert.equal(errorOf(await call(client, 'finished_working', { document: 'd999' })),
    'no open document `d999`; get_document lists the open ones');

  // Three calls, one refused by if_revision, make the task finished_working reports.
  await call(client, 'get_tree', { document: first });
  assert.match(errorOf(await call(client, 'update_styles', { document: first, if_revision: 0, updates: [] })),
    /^Document changed: expected revision 0, current revision \d+\. Re-read before editing\.$/);
  await call(client, 'get_node', { document: first, node_id: 'n1' });
  const done = (await call(client, 'finished_working', { document: first, summary: ' Built it. ' })).structuredContent;
  assert.deepEqual(Object.keys(done), ['document', 'finished', 'duration_seconds', 'calls', 'summary']);
  assert.equal(done.finished, true);
  assert.equal(done.calls, 3);
  assert.equal(done.summary, 'Built it.');
  assert.ok(done.duration_seconds < 60);

  // Saving, with the key from the keyring: the document block carries the information object.
  const folder = mkdtempSync(join(tmpdir(), 'olvik-host-sdk-'));
  if (keyring) {
    const saved = await call(client, 'save_document', { document: first, path: join(folder, 'a.olvik') });
    assert.equal(saved.isError, false, JSON.stringify(saved));
    const block = saved.structuredContent;
    assert.deepEqual(Object.keys(block), ['document', 'revision', 'current_revision', 'changed_during_call', 'data']);
    assert.equal(block.document, first);
    assert.equal(block.changed_during_call, false);
    assert.equal(block.data.path, join(folder, 'a.olvik'));
    assert.equal(block.data.title, 'a');
    assert.equal(readFileSync(join(folder, 'a.olvik')).subarray(0, 8).toString('latin1'), 'OLVIK\r\n\x1a');
    // Opened again: the same tab.
    const opened = (await call(client, 'open_document', { path: join(folder, 'a.olvik') })).structuredContent;
    assert.equal(opened.document, first);
    assert.equal(opened.active, true);
  } else {
    assert.equal(errorOf(await call(client, 'save_document', { document: first, path: join(folder, 'a.olvik') })),
      'Set up your encryption key in Olvik before saving.');
  }
  await client.close();

  // The connection file: the compact port object, mode 600, the only file left.
  const fileOf = (config) => join(config, 'olvik', 'mcp-connection.json');
  assert.equal(readFileSync(fileOf(instance.configDir), 'utf8'), `{"port":${instance.port}}`);
  assert.equal(statSync(fileOf(instance.configDir)).mode & 0o777, 0o600);

  // A taken port: the address, the printed line and the file all name the same later port; a second
  // start over the same folder leaves one file with its own port.
  const taken = await takenPort();
  const moved = await startHeadless(program, { port: taken.port });
  instances.push(moved);
  assert.ok(moved.port > taken.port && moved.port <= taken.port + 9, `${moved.port} after ${taken.port}`);
  assert.equal(readFileSync(fileOf(moved.configDir), 'utf8'), `{"port":${moved.port}}`);
  const again = await startHeadless(program, { port: 0, configDir: moved.configDir });
  instances.push(again);
  assert.equal(readFileSync(fileOf(moved.configDir), 'utf8'), `{"port":${again.port}}`);
  assert.deepEqual(readdirSync(join(moved.configDir, 'olvik')), ['mcp-connection.json']);
  taken.server.close();

  // Neither variable: no file, but the server runs.
  const homeless = await startHeadless(program, { env: { HOME: undefined, XDG_CONFIG_HOME: undefined } });
  instances.push(homeless);
  assert.ok(homeless.said.includes('MCP connection file not written; mcp-stdio cannot connect: no app support folder'),
    homeless.said.join('\n'));
  const reached = await connect(homeless);
  assert.deepEqual((await call(reached, 'list_documents')).structuredContent, { documents: [] });
  await reached.close();
  console.log('host oracle: all checks passed' + (keyring ? ' (with the keyring)' : ''));
} finally {
  for (const instance of instances) await instance.stop();
}
