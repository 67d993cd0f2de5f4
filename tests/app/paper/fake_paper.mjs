// A stand-in for the Paper application's local MCP server, built on the MCP SDK's own server (streamable
// HTTP with sessions) and serving the tools the import calls, as src/app/paper_client/tools.h lists them:
// list_resources, get_tokens, get_selection and get_jsx. What it answers is a scenario the test posts to
// POST /_scenario (JSON):
//   files      [{id, active}]              list_resources answers {"files": [...]} as JSON text
//   tokens     {fileId: text}              get_tokens answers the text (absent: empty text)
//   selection  {fileId: [nodeId]}          get_selection answers {"nodes": [{id, name}]} as JSON text
//   frames     {"fileId/nodeId": code}     get_jsx answers the code; an unknown node is a tool error
//   faults     {tool: fault}               "hang" (never answers), "malformed" (text that is no answer),
//                                          "huge" (8 MiB of text), "error" (a tool error)
//   transport  "garbage" (every POST answered with broken JSON), "hang" (no POST answered) or absent
// GET /_log answers every tools/call it got ({name, arguments}); POST /_reset forgets them.
// Prints "port N" and serves until its standard input ends.
import { randomUUID } from 'node:crypto';
import http from 'node:http';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { z } from 'zod';

let scenario = {};
let calls = [];
const transports = {};

const text = (value) => ({ content: [{ type: 'text', text: value }] });
const never = (extra) => new Promise((resolve) => extra.signal.addEventListener('abort', resolve));

// The fault the scenario sets for a tool, or the tool's own answer.
async function answer(name, args, extra, own) {
  calls.push({ name, arguments: args });
  const fault = scenario.faults?.[name];
  if (fault === 'hang') {
    await never(extra);
    return text('too late');
  }
  if (fault === 'malformed') return text(name === 'get_jsx' ? '' : '{"files": 3, "nodes": "none"');
  if (fault === 'huge') return text('x'.repeat(8 << 20));
  if (fault === 'error') return { ...text(`${name} is not available`), isError: true };
  return own();
}

function newSession() {
  const transport = new StreamableHTTPServerTransport({
    sessionIdGenerator: () => randomUUID(),
    onsessioninitialized: (id) => { transports[id] = transport; },
  });
  const server = new McpServer({ name: 'paper', version: '0.0.0-fake' });
  const fileId = z.string().optional();
  server.registerTool('list_resources', { description: 'The files open in Paper.', inputSchema: {} },
    (args, extra) => answer('list_resources', args, extra, () => text(JSON.stringify({ files: scenario.files ?? [] }))));
  server.registerTool('get_tokens', { description: "A file's design tokens.", inputSchema: { fileId } },
    (args, extra) => answer('get_tokens', args, extra, () => text(scenario.tokens?.[args.fileId] ?? '')));
  server.registerTool('get_selection', { description: 'The selected nodes.', inputSchema: { fileId } },
    (args, extra) => answer('get_selection', args, extra, () => text(JSON.stringify({
      nodes: (scenario.selection?.[args.fileId] ?? []).map((id) => ({ id, name: `Frame ${id}`, type: 'Frame' })),
    }))));
  server.registerTool('get_jsx', {
    description: "A node's code.",
    inputSchema: { fileId, nodeId: z.string(), format: z.enum(['tailwind', 'inline-styles']).optional() },
  }, (args, extra) => answer('get_jsx', args, extra, () => {
    const code = scenario.frames?.[`${args.fileId}/${args.nodeId}`];
    if (code === undefined) return { ...text(`no node ${args.nodeId}`), isError: true };
    return text(code);
  }));
  return { transport, server };
}

const listener = http.createServer(async (req, res) => {
  let body = '';
  for await (const chunk of req) body += chunk;
  if (req.url === '/_scenario') {
    scenario = JSON.parse(body);
    return res.end('ok');
  }
  if (req.url === '/_log') return res.end(JSON.stringify(calls));
  if (req.url === '/_reset') {
    calls = [];
    return res.end('ok');
  }
  if (req.method === 'POST' && scenario.transport === 'garbage') {
    return res.writeHead(200, { 'Content-Type': 'application/json' }).end('{"jsonrpc": "2.0", "id": ');
  }
  if (req.method === 'POST' && scenario.transport === 'hang') return;
  const parsed = body ? JSON.parse(body) : undefined;
  const session = req.headers['mcp-session-id'] ?? null;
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
