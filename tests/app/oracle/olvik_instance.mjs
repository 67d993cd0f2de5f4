// A headless Olvik instance for oracle scripts: started with an empty configuration folder on a free
// port, reached through the official MCP SDK client, and stopped again.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

export async function startOlvik(program) {
  const config = mkdtempSync(join(tmpdir(), 'olvik-config-'));
  const child = spawn(program, ['--port', '0'], {
    env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no server address within 30 s:\n${stderr}`)), 30000);
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const line = stderr.match(/Olvik MCP server: (\S+)/);
      if (!line) return;
      clearTimeout(timer);
      const port = line[1].match(/:(\d+)(?:\/|$)/);
      resolve(`http://127.0.0.1:${port ? port[1] : line[1]}/mcp`);
    });
    child.on('exit', (code) => reject(new Error(`olvik exited with ${code}:\n${stderr}`)));
  });
  const client = new Client({ name: 'olvik-oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(url)));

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
    child.kill('SIGTERM');
    await new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      const timer = setTimeout(() => { child.kill('SIGKILL'); resolve(); }, 5000);
      child.on('exit', () => { clearTimeout(timer); resolve(); });
    });
    rmSync(config, { recursive: true, force: true });
  }

  return { call, stop, url };
}
