// A headless Olvik instance for oracle scripts, reached through the official MCP SDK client.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from './headless_instance.mjs';

export async function startOlvik(program) {
  const instance = await startHeadless(program);
  const client = new Client({ name: 'olvik-oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));

  // One tool call: its first text, the document block's data (or the structured content), the block.
  async function call(name, args = {}) {
    const result = await client.callTool({ name, arguments: args });
    const text = result.content.find((c) => c.type === 'text')?.text ?? '';
    const block = result.structuredContent;
    const data = block && 'data' in block ? block.data : block;
    return { text, data, block, isError: result.isError === true };
  }

  async function stop() {
    await client.close().catch(() => {});
    await instance.stop();
  }

  return { call, stop, url: instance.url };
}
