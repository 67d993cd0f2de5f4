// Oracle: the stdio bridge as the official MCP SDK client sees it through StdioClientTransport, against
// mcp-test-server (compared with the same session over HTTP) and against the SDK's own server.
// Usage: node bridge_sdk.mjs MCP_TEST_SERVER BRIDGE_COMMAND... (olvik mcp-stdio, or mcp-bridge)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { session, startTestServer } from './mcp_session.mjs';

const [serverProgram, bridgeProgram, ...bridgeArgs] = process.argv.slice(2);
const DELAY = 1000;

async function overStdio(port) {
  const transport = new StdioClientTransport({ command: bridgeProgram, args: [...bridgeArgs, String(port)], stderr: 'pipe' });
  const client = new Client({ name: 'oracle', version: '1.0.0' });
  await client.connect(transport);
  const child = transport._process;
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return { client, transport, exited };
}

// Closes the client and checks that the bridge ended by itself with status 0 within 5 s (it ends at once;
// the bound leaves room for a loaded machine).
async function closeAndCheck({ client, exited }) {
  const start = performance.now();
  await client.close();
  const { code, signal } = await exited;
  assert.equal(signal, null, 'the bridge was killed');
  assert.equal(code, 0);
  assert.ok(performance.now() - start < 5000);
}

const server = await startTestServer(serverProgram, ['--delay-ms', String(DELAY)]);
let peer;
try {
  // The same session over HTTP and through the bridge.
  const http = new Client({ name: 'oracle', version: '1.0.0' });
  await http.connect(new StreamableHTTPClientTransport(new URL(server.url)));
  const direct = await session(http);
  await http.close();
  const stdio = await overStdio(server.port);
  const bridged = await session(stdio.client);
  // Every failure of a forwarded request reaches the stdio client as -32603 with the instance's error inside.
  assert.deepEqual(bridged.unknownTool, { error: { code: -32603, message: 'MCP error -32603: Mcp error: -32602: unknown tool `nope`' } });
  assert.deepEqual(bridged.toolThrows, { error: { code: -32603,
    message: direct.toolThrows.error.message.replace('MCP error -32603: ', 'MCP error -32603: Mcp error: -32603: ') } });
  for (const key of ['unknownTool', 'toolThrows']) { delete direct[key]; delete bridged[key]; }
  assert.deepEqual(bridged, direct);

  // Twenty concurrent calls, each answered to its caller, side by side: about one delay, against twenty
  // one after another (the bound, half of that, leaves room for a loaded machine: a full test run has seen
  // the twenty take over four seconds).
  const start = performance.now();
  await Promise.all(Array.from({ length: 20 }, async (_, i) => {
    const result = await stdio.client.callTool({ name: 'get_window_screenshot', arguments: { document: `d${i}` } });
    assert.equal(result.structuredContent.arguments.document, `d${i}`);
  }));
  assert.ok(performance.now() - start < 20 * DELAY / 2, 'the calls ran one after another');
  await closeAndCheck(stdio);

  // The instance quits mid-session.
  const orphan = await overStdio(server.port);
  server.child.stdin.end();
  await new Promise((resolve) => server.child.once('exit', resolve));
  const failed = await orphan.client.callTool({ name: 'get_document', arguments: {} }).then(() => null, (e) => e);
  assert.equal(failed?.code, -32603);
  assert.match(failed.message, /^MCP error -32603: Transport send error: /);
  assert.deepEqual(await orphan.client.listPrompts(), { prompts: [] });
  await closeAndCheck(orphan);

  // The SDK's own server: sessions, event-stream answers, GET stream, cancellation and DELETE.
  peer = spawn(process.execPath, [fileURLToPath(new URL('./bridge_peer.mjs', import.meta.url))], { stdio: ['pipe', 'pipe', 'inherit'] });
  const peerPort = await new Promise((resolve) => createInterface({ input: peer.stdout }).once('line', (l) => resolve(Number(l.split(' ')[1]))));
  const viaPeer = await overStdio(peerPort);
  assert.deepEqual(viaPeer.client.getServerVersion(), { name: 'peer', version: '9.9.9' });
  assert.equal(viaPeer.client.getInstructions(), 'Peer server.');
  assert.deepEqual((await viaPeer.client.listTools()).tools.map((t) => t.name), ['echo', 'slow', 'poll']);
  assert.deepEqual(await viaPeer.client.callTool({ name: 'poll', arguments: {} }),
    { content: [{ type: 'text', text: 'after the stream closed' }] });
  assert.deepEqual(await viaPeer.client.callTool({ name: 'echo', arguments: { text: 'hé' } }), { content: [{ type: 'text', text: 'hé' }] });
  const abort = new AbortController();
  const slow = viaPeer.client.callTool({ name: 'slow', arguments: {} }, undefined, { signal: abort.signal }).then(() => 'answered', () => 'aborted');
  setTimeout(() => abort.abort('changed my mind'), 300);
  assert.equal(await slow, 'aborted');
  await new Promise((resolve) => setTimeout(resolve, 300));
  await closeAndCheck(viaPeer);
  const log = await (await fetch(`http://127.0.0.1:${peerPort}/log`)).json();
  const [first, ...rest] = log;
  assert.equal(first.body.method, 'initialize');
  const sessionId = rest[0].session;
  assert.ok(sessionId);
  for (const entry of rest) {
    assert.equal(entry.session, sessionId, JSON.stringify(entry));
    assert.equal(entry.version, '2025-11-25');
  }
  assert.ok(rest.some((e) => e.method === 'GET' && !e.lastEventId), 'no GET stream');
  assert.ok(rest.some((e) => e.method === 'GET' && e.lastEventId), 'the poll call was not resumed');
  const cancelled = rest.find((e) => e.body?.method === 'notifications/cancelled');
  assert.equal(cancelled?.body.params.reason, 'request abandoned by the caller');
  const slowCall = rest.find((e) => e.body?.params?.name === 'slow');
  assert.equal(cancelled.body.params.requestId, slowCall.body.id);
  assert.equal(log.at(-1).method, 'DELETE');
  console.log('bridge oracle: all checks passed');
} finally {
  server.child.kill();
  peer?.kill();
}
