// Oracle: the boxes an agent reads with get_tree against headless Chromium's boxes of the same HTML.
// Each block, flex and grid fixture of the layout tests goes into a headless Olvik with write_html
// inside a 1440 px wide frame (fixtures with replaced elements left out); every layer's box_on_canvas, relative to that frame, must agree with
// Chromium's border box of the same element within 0.05 px. Elements pair up in document order; a
// fixture whose elements do not all become layers (inline runs inside a text) is counted and skipped;
// the disagreements known today are listed in tree_boxes_known.txt.
// Usage: node tree_boxes_chromium.mjs OLVIK FIXTURE_DIR [--every N]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { baseDocument, runPage } from '../../../design-core/oracle/chromium_page.mjs';
import { startHeadless } from '../../oracle/headless_instance.mjs';

const TOLERANCE = 0.05;
const [program, fixtureDir, ...rest] = process.argv.slice(2);
const every = rest[0] === '--every' ? Number(rest[1]) : 1;
// Disagreements known today, with their cause in the file's head.
const known = new Set(readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'tree_boxes_known.txt'), 'utf8')
  .split('\n').filter((line) => line !== '' && !line.startsWith('#')));

function htmlFiles(dir) {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found.push(...htmlFiles(path));
    else if (name.endsWith('.html')) found.push(path);
  }
  return found;
}
// Fixtures with replaced elements are left out: their natural sizes belong to the layout tests' host. So
// are those that reach the end of the layout range (`huge/`): where Chromium's sums saturate depends on
// where its page puts the frame, which the box-layout oracle holds fixed and this page does not.
const fixtures = ['block', 'flex', 'grid'].flatMap((kind) => htmlFiles(join(fixtureDir, kind)))
  .filter((file) => !/<(canvas|img|video|iframe|svg)\b/i.test(readFileSync(file, 'utf8')))
  .filter((file) => !file.includes('/huge/'))
  .filter((_, i) => i % every === 0);
// The frame is an artboard in both: its own formatting context and the containing block of what is
// positioned inside, as a canvas root is.
const framed = (fixture) => '<div style="width: 1440px; display: flow-root; position: relative; ' +
  `font-family: 'DejaVu Sans'">${readFileSync(fixture, 'utf8')}</div>`;

const olvik = await startHeadless(program);
const client = new Client({ name: 'tree-boxes-oracle', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(olvik.url)));
async function call(name, args) {
  const result = await client.callTool({ name, arguments: args });
  if (result.isError) throw new Error(`${name}: ${result.content[0].text}`);
  return result.structuredContent.data;
}

// The layers under `node`, itself first, that stand for an element (anonymous text runs have no tag).
function flatten(node, out = []) {
  if (node.tag !== '') out.push(node);
  for (const child of node.children ?? []) flatten(child, out);
  return out;
}

let exitCode = 0;
try {
  if ((await client.callTool({ name: 'get_document', arguments: {} })).isError)
    await call('create_document', { name: 'Boxes' });
  await runPage({}, async (page) => {
    const report = { fixtures: fixtures.length, compared: 0, skipped: [], known: 0, differ: [], now_agree: [] };
    for (const fixture of fixtures) {
      const html = framed(fixture);
      await page.setContent(baseDocument('', html));
      const theirs = await page.evaluate(() => {
        const top = document.body.firstElementChild;
        const origin = top.getBoundingClientRect();
        return [top, ...top.querySelectorAll('*')].map((e) => {
          const r = e.getBoundingClientRect();
          return { tag: e.localName, box: [r.x - origin.x, r.y - origin.y, r.width, r.height] };
        });
      });
      const written = await call('write_html', { html });
      const root = written.node_ids[0];
      const tree = (await call('get_tree', { node_id: root, depth: 100 })).nodes[0];
      await call('delete_nodes', { node_ids: [root] });
      const ours = flatten(tree);
      const name = relative(fixtureDir, fixture);
      if (ours.length !== theirs.length || ours.some((n, i) => n.tag !== theirs[i].tag)) {
        report.skipped.push(name);
        continue;
      }
      report.compared += 1;
      const origin = ours[0].box_on_canvas;
      const problems = [];
      ours.forEach((node, i) => {
        const b = node.box_on_canvas;
        if (!b) {
          problems.push(`${theirs[i].tag} #${i}: no box`);
          return;
        }
        const got = [b.x - origin.x, b.y - origin.y, b.width, b.height];
        ['x', 'y', 'width', 'height'].forEach((axis, k) => {
          if (!(Math.abs(got[k] - theirs[i].box[k]) <= TOLERANCE))
            problems.push(`${theirs[i].tag} #${i} ${axis}: ${got[k]} against ${theirs[i].box[k].toFixed(4)}`);
        });
      });
      if (problems.length > 0 && !known.has(name)) report.differ.push({ fixture: name, problems: problems.slice(0, 6) });
      if (problems.length > 0 && known.has(name)) report.known += 1;
      if (problems.length === 0 && known.has(name)) report.now_agree.push(name);
    }
    if (report.differ.length > 0 || report.now_agree.length > 0 || report.compared === 0) exitCode = 1;
    return report;
  });
} finally {
  await client.close().catch(() => {});
  await olvik.stop();
}
process.stdout.write('\n');
process.exit(exitCode);
