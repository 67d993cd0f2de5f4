// The peer of bench-mcp_http: the official MCP SDK's own streamable-HTTP server, stateless with JSON
// responses, listing the same catalogue. Prints "port N" and serves until its parent process is gone.
// Usage: node mcp_http_sdk.mjs CATALOG_JSON PARENT_PID
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';

const [catalogPath, parent] = process.argv.slice(2);
const tools = JSON.parse(readFileSync(catalogPath, 'utf8'));

const listener = http.createServer(async (req, res) => {
  const server = new Server({ name: 'peer', version: '0.0.0' }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools }));
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on('close', () => { transport.close(); server.close(); });
  await server.connect(transport);
  await transport.handleRequest(req, res);
});
listener.keepAliveTimeout = 60000;
listener.listen(0, '127.0.0.1', () => console.log(`port ${listener.address().port}`));
setInterval(() => { try { process.kill(Number(parent), 0); } catch { process.exit(0); } }, 250);
