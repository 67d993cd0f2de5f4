// Oracle: the MCP server as the official MCP SDK client sees it (streamable HTTP).
// Usage: node server_sdk.mjs MCP_TEST_SERVER MCP_CATALOG
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { session, startTestServer } from './mcp_session.mjs';

const [serverProgram, catalogProgram] = process.argv.slice(2);
const catalog = JSON.parse(execFileSync(catalogProgram, ['list'], { encoding: 'utf8' }));
const DELAY = 100;
const server = await startTestServer(serverProgram, ['--delay-ms', String(DELAY)]);

async function connect() {
  const transport = new StreamableHTTPClientTransport(new URL(server.url));
  const client = new Client({ name: 'oracle', version: '1.0.0' });
  await client.connect(transport);
  return { client, transport };
}

try {
  const { client, transport } = await connect();
  const seen = await session(client);
  assert.equal(transport.sessionId, undefined);
  assert.deepEqual(seen.serverInfo, { name: 'olvik', version: '0.1.0' });
  assert.deepEqual(seen.capabilities, { tools: {} });
  assert.match(seen.instructions, /^Scripted Olvik tools/);
  assert.deepEqual(seen.ping, { result: {} });
  assert.deepEqual(seen.tools, catalog);
  assert.equal(seen.listWithCursor, 59);
  assert.deepEqual(seen.unknownTool, { error: { code: -32602, message: 'MCP error -32602: unknown tool `nope`' } });
  assert.equal(seen.invalidArguments.result.isError, true);
  assert.equal(seen.invalidArguments.result.content.length, 1);
  assert.ok(seen.invalidArguments.result.content[0].text.startsWith('Invalid arguments: '));
  assert.equal(seen.invalidArguments.result.structuredContent, undefined);
  assert.equal(seen.twoFaults.result.content[0].text, 'Invalid arguments: /node_id: 3 is not of type "string"');
  assert.deepEqual(seen.screenshot.result.content.map((c) => c.type), ['text', 'image']);
  assert.equal(seen.screenshot.result.content[1].mimeType, 'image/png');
  assert.deepEqual(seen.screenshot.result.structuredContent, { tool: 'get_screenshot', arguments: { node_id: 'n1', scale: 2 } });
  assert.equal(seen.screenshot.result.isError, false);
  assert.deepEqual(seen.noArguments.result.structuredContent, { tool: 'get_document', arguments: {} });
  assert.deepEqual(seen.twoJsonItems.result.structuredContent, { tool: 'get_stats', arguments: {} });
  assert.deepEqual(seen.toolError.result, { content: [{ type: 'text', text: 'scripted failure' }], isError: true });
  assert.equal(seen.toolThrows.error.code, -32603);
  assert.deepEqual(seen.listPrompts, { result: { prompts: [] } });
  assert.equal(seen.getPrompt.error.code, -32601);
  assert.equal(seen.getPrompt.error.message, 'MCP error -32601: prompts/get');
  assert.deepEqual(seen.listResources, { result: { resources: [] } });
  await client.close();

  // Raw initialize: the client's version is echoed when the SDK speaks it, else the newest.
  const versions = { '2025-11-25': '2025-11-25', '2025-06-18': '2025-06-18', '2025-03-26': '2025-03-26',
    '2024-11-05': '2024-11-05', '2024-10-07': '2024-10-07', '2026-07-28': '2025-11-25', '1999-01-01': '2025-11-25' };
  for (const [asked, answered] of Object.entries(versions)) {
    const response = await fetch(server.url, {
      method: 'POST',
      headers: { 'content-type': 'application/json', accept: 'application/json, text/event-stream' },
      body: JSON.stringify({ jsonrpc: '2.0', id: asked, method: 'initialize',
        params: { protocolVersion: asked, capabilities: {}, clientInfo: { name: 'raw', version: '0' } } }),
    });
    assert.equal(response.headers.get('mcp-session-id'), null);
    const body = await response.json();
    assert.equal(body.id, asked);
    assert.equal(body.result.protocolVersion, answered, `asked ${asked}`);
  }

  // 50 clients, 20 delayed calls each: every answer reaches its own caller, and the calls run side by
  // side: about 20 delays' time, far below the 1,000 delays they would take one after another (the bound
  // leaves room for a loaded machine). Connected one after another: their handshakes share the client's
  // connection pool.
  const clients = [];
  for (let c = 0; c < 50; c++) clients.push(await connect());
  const start = performance.now();
  await Promise.all(clients.map(async ({ client }, c) => {
    for (let i = 0; i < 20; i++) {
      const document = `d${c}-${i}`;
      const result = await client.callTool({ name: 'get_window_screenshot', arguments: { document } });
      assert.equal(result.structuredContent.arguments.document, document);
    }
  }));
  const elapsed = performance.now() - start;
  console.log(`1000 delayed calls from 50 clients: ${elapsed.toFixed(0)} ms (20 delays: ${20 * DELAY} ms)`);
  assert.ok(elapsed < 1000 * DELAY / 4, `took ${elapsed} ms: the calls did not run side by side`);
  await Promise.all(clients.map(({ client }) => client.close()));

  // 50 clients handshaking at once, three times over: the HTTP client keeps more connections open than
  // the server's cap of 128, and idle ones give their slots to new ones, so no handshake is refused.
  for (let round = 0; round < 3; round++) {
    const together = await Promise.all(Array.from({ length: 50 }, () => connect()));
    await Promise.all(together.map(({ client }) => client.ping()));
    await Promise.all(together.map(({ client }) => client.close()));
  }
  console.log('server oracle: all checks passed');
} finally {
  server.child.stdin.end();
  server.child.kill();
}
