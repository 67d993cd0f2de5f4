// The MCP session that the server's and the bridge's oracles run through the official MCP SDK client:
// one function per observation, each returning plain JSON so two runs can be compared.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

// Starts mcp-test-server on an ephemeral port; resolves to { url, port, child }.
export function startTestServer(program, args = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['--port', '0', ...args], { stdio: ['pipe', 'ignore', 'pipe'] });
    const lines = createInterface({ input: child.stderr });
    lines.on('line', (line) => {
      const m = /^Olvik MCP server: (http:\/\/127\.0\.0\.1:(\d+)\/mcp)$/.exec(line);
      if (m) resolve({ url: m[1], port: Number(m[2]), child });
    });
    child.on('exit', (code) => reject(new Error(`mcp-test-server exited with ${code}`)));
  });
}

async function outcome(promise) {
  try {
    return { result: await promise };
  } catch (e) {
    return { error: { code: e.code, message: e.message } };
  }
}

// The scripted session: what a client sees of the server, in order.
export async function session(client) {
  const seen = {};
  seen.serverInfo = client.getServerVersion();
  seen.capabilities = client.getServerCapabilities();
  seen.instructions = client.getInstructions();
  seen.ping = await outcome(client.ping());
  seen.tools = (await client.listTools()).tools;
  seen.listWithCursor = (await client.listTools({ cursor: 'next' })).tools.length;
  seen.unknownTool = await outcome(client.callTool({ name: 'nope', arguments: {} }));
  seen.invalidArguments = await outcome(client.callTool({ name: 'get_node', arguments: {} }));
  seen.twoFaults = await outcome(client.callTool({ name: 'get_node', arguments: { node_id: 3, extra: true } }));
  seen.screenshot = await outcome(client.callTool({ name: 'get_screenshot', arguments: { node_id: 'n1', scale: 2 } }));
  seen.noArguments = await outcome(client.callTool({ name: 'get_document' }));
  seen.twoJsonItems = await outcome(client.callTool({ name: 'get_stats', arguments: {} }));
  seen.toolError = await outcome(client.callTool({ name: 'undo', arguments: {} }));
  seen.toolThrows = await outcome(client.callTool({ name: 'redo', arguments: {} }));
  seen.listPrompts = await outcome(client.listPrompts());
  seen.getPrompt = await outcome(client.getPrompt({ name: 'x' }));
  seen.listResources = await outcome(client.listResources());
  return seen;
}
