// What the canvas's and the panels' node scripts on a real X desktop share: the program's first window,
// a new design opened from its tab bar, the agent tools through the official MCP SDK client, and where a
// colour stands on a picture of the screen.
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { expectName, run, until } from './desktop.mjs';

// The box [x, y, width, height] of the pixels of exactly `colour` on `picture`.
export function boxOf(picture, colour) {
  const geometry = run('convert', picture, '-fill', 'black', '+opaque', colour, '-format', '%@', 'info:');
  const m = /^(\d+)x(\d+)\+(\d+)\+(\d+)$/.exec(geometry);
  assert.ok(m, `no ${colour} on the screen (${geometry})`);
  return [Number(m[3]), Number(m[4]), Number(m[1]), Number(m[2])];
}

// The instance's first visible window, activated, and its geometry as xdotool gives it (X, Y, WIDTH, ...).
export async function frontWindow(instance) {
  const window = await until('a visible window', () =>
    run('xdotool', 'search', '--onlyvisible', '--pid', String(instance.child.pid)).split('\n')[0]);
  run('xdotool', 'windowactivate', '--sync', window);
  const geometry = Object.fromEntries(run('xdotool', 'getwindowgeometry', '--shell', window).split('\n')
    .map((line) => line.split('=')));
  return { window, geometry };
}

// From Home, New Design: the second button from the tab bar's right end.
export async function newDesign(window, geometry) {
  const width = Number(geometry.WIDTH);
  await expectName(window, 'Olvik');
  run('xdotool', 'mousemove', '--window', window, String(width - 4 - 28 - 4 - 28 + 14), '19', 'click', '1');
  await expectName(window, 'Untitled');
}

// The instance's MCP server through the SDK client named `name`, and a call that fails on a tool error and
// answers the structured content.
export async function connectTools(instance, name) {
  const client = new Client({ name, version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(instance.url)));
  const call = async (tool, args = {}) => {
    const result = await client.callTool({ name: tool, arguments: args });
    assert.notEqual(result.isError, true, `${tool}: ${JSON.stringify(result.content)}`);
    return result.structuredContent;
  };
  return { client, call };
}
