// A peer written elsewhere for the bridge's client: the MCP SDK's own server with sessions and
// event-stream answers, tools `echo` and `slow`, and a log of every HTTP request it got at GET /log.
// Prints "port N" and serves until its standard input ends.
import { randomUUID } from 'node:crypto';
import http from 'node:http';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { InMemoryEventStore } from '@modelcontextprotocol/sdk/examples/shared/inMemoryEventStore.js';
import { z } from 'zod';

const transports = {};
const log = [];

function newSession() {
  const transport = new StreamableHTTPServerTransport({
    sessionIdGenerator: () => randomUUID(),
    eventStore: new InMemoryEventStore(),
    retryInterval: 50,
    onsessioninitialized: (id) => { transports[id] = transport; },
  });
  const server = new McpServer({ name: 'peer', version: '9.9.9' }, { instructions: 'Peer server.' });
  server.registerTool('echo', { description: 'Echoes its text.', inputSchema: { text: z.string() } },
    async ({ text }) => ({ content: [{ type: 'text', text }] }));
  server.registerTool('slow', { description: 'Answers after five seconds.', inputSchema: {} }, async (_args, extra) => {
    await new Promise((resolve) => {
      const timer = setTimeout(resolve, 5000);
      extra.signal.addEventListener('abort', () => { clearTimeout(timer); resolve(); });
    });
    return { content: [{ type: 'text', text: 'late' }] };
  });
  // Ends the call's event stream early, then answers: the client resumes with Last-Event-ID.
  server.registerTool('poll', { description: 'Answers after closing its stream.', inputSchema: {} }, async (_args, extra) => {
    await new Promise((resolve) => setTimeout(resolve, 50));
    extra.closeSSEStream?.();
    await new Promise((resolve) => setTimeout(resolve, 200));
    return { content: [{ type: 'text', text: 'after the stream closed' }] };
  });
  return { transport, server };
}

const listener = http.createServer(async (req, res) => {
  if (req.url === '/log') return res.end(JSON.stringify(log));
  let body = '';
  for await (const chunk of req) body += chunk;
  const parsed = body ? JSON.parse(body) : undefined;
  const session = req.headers['mcp-session-id'] ?? null;
  log.push({ method: req.method, session, version: req.headers['mcp-protocol-version'] ?? null,
    lastEventId: req.headers['last-event-id'] ?? null, body: parsed ?? null });
  let transport = session && transports[session];
  if (!transport) {
    if (req.method !== 'POST' || parsed?.method !== 'initialize') return res.writeHead(400).end('no session');
    const made = newSession();
    transport = made.transport;
    await made.server.connect(transport);
  }
  await transport.handleRequest(req, res, parsed);
});
listener.listen(0, '127.0.0.1', () => console.log(`port ${listener.address().port}`));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
