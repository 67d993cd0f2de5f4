// A headless instance of the program for oracle scripts: the program on Qt's offscreen platform with a
// fresh configuration folder, serving MCP on the port it prints as "Olvik MCP server: {address}".
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

// Starts `program --port PORT ARGS...`; resolves once the address line is printed, with everything the
// error stream said up to then. `env` entries set to undefined are removed.
export function startHeadless(program, { port = 0, env = {}, configDir, args = [] } = {}) {
  const config = configDir ?? mkdtempSync(join(tmpdir(), 'olvik-headless-'));
  const environment = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config, ...env };
  for (const [key, value] of Object.entries(environment)) if (value === undefined) delete environment[key];
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['--port', String(port), ...args], { stdio: ['ignore', 'ignore', 'pipe'], env: environment });
    const said = [];
    const lines = createInterface({ input: child.stderr });
    lines.on('line', (line) => {
      said.push(line);
      const m = /^Olvik MCP server: (http:\/\/127\.0\.0\.1:(\d+)\/mcp)$/.exec(line);
      if (m) {
        resolve({
          url: m[1], port: Number(m[2]), child, configDir: config, said,
          stop: () => new Promise((done) => { child.once('exit', done); child.kill('SIGTERM'); }),
        });
      }
    });
    child.on('exit', (code) => reject(new Error(`olvik exited with ${code}: ${said.join('\n')}`)));
    setTimeout(() => reject(new Error(`no address within 60 s: ${said.join('\n')}`)), 60000).unref();
  });
}
