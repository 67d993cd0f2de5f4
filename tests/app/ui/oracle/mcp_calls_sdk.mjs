// Tool calls through the official MCP SDK client against a server a window test hosts: each call's
// structured content (or, for a failed call, {"error": text}) printed as one JSON line.
// Usage: node mcp_calls_sdk.mjs URL '[["list_pages", {}], ["create_page", {"name": "X"}]]'
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [url, calls] = process.argv.slice(2);
const client = new Client({ name: 'window-test', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(url)));
try {
  for (const [name, args] of JSON.parse(calls)) {
    const result = await client.callTool({ name, arguments: args });
    const text = result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n');
    process.stdout.write(`${JSON.stringify(result.isError ? { error: text } : result.structuredContent ?? {})}\n`);
  }
} finally {
  await client.close();
}
