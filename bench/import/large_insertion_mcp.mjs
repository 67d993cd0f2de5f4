// One write_html of a very large tree on a headless instance, through the official MCP SDK client: the
// call's time, its answer, the instance's largest resident size meanwhile, and the slowest answer to
// another client's list_documents asked every 20 ms meanwhile.
//
// Usage: node bench/import/large_insertion_mcp.mjs OLVIK COUNT nested|flat
import { startOlvik } from '../../tests/app/oracle/olvik_instance.mjs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { readFileSync } from 'node:fs';
const [program, n, kind] = process.argv.slice(2);
const olvik = await startOlvik(program);
const other = new Client({ name: 'other', version: '1' });
await other.connect(new StreamableHTTPClientTransport(new URL(olvik.url)));
const created = await olvik.call('create_document', { name: 'Big' });
const document = created.block?.document;
const count = Number(n);
const html = kind === 'flat' ? '<div>' + '<p>x</p>'.repeat(count) + '</div>' : '<div>'.repeat(count);
const t0 = Date.now();
let maxList = 0, lists = 0, done = false;
const pid = (await import('node:child_process')).execSync(`pgrep -n -f "^${program} --port"`).toString().trim();
let maxRss = 0;
const poll = (async () => {
  while (!done) {
    const s = Date.now();
    await other.callTool({ name: 'list_documents', arguments: {} });
    maxList = Math.max(maxList, Date.now() - s); lists++;
    try { const st = readFileSync(`/proc/${pid}/status`, 'utf8'); maxRss = Math.max(maxRss, Number(/VmRSS:\s+(\d+)/.exec(st)[1])); } catch {}
    await new Promise((r) => setTimeout(r, 20));
  }
})();
const r = await olvik.call('write_html', { document, html });
const t1 = Date.now();
done = true; await poll;
console.log(JSON.stringify({ bytes: html.length, ms: t1 - t0, isError: r.isError, text: r.text.slice(0, 200), maxListMs: maxList, lists, maxRssMB: Math.round(maxRss / 1024) }));
await other.close(); await olvik.stop();
