// Oracle: the HTML export in headless Chromium against our own layout. Designs without text are built
// through the MCP tools on a headless instance; `export_html` with ids must load without console
// errors, and every element's border box, relative to its artboard's, must equal `get_node`'s
// `box_in_artboard` within 0.5 px. Usage: node html_export_boxes.mjs OLVIK; prints "N passed, M failed".
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { startOlvik } from './olvik_instance.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

// Block flow, flexbox and grid without text.
const FIXTURES = [
  `<div style="width:400px;padding:10px;border:2px solid #000">
     <div style="height:30px;margin:5px 20px"></div>
     <div style="display:flex;gap:8px;justify-content:center;align-items:flex-end;height:80px">
       <div style="width:50px;height:20px"></div><div style="width:64px;height:32px"></div>
       <div style="flex:1;min-width:30px;height:40px"></div></div>
     <div style="display:grid;grid-template-columns:100px 1fr 1fr;gap:4px;position:relative">
       <div style="height:25px"></div><div style="height:35px"></div>
       <div style="position:absolute;left:10px;top:5px;width:20px;height:20px"></div>
       <div style="height:15px;grid-column:span 2"></div></div>
     <div style="width:calc(50% - 20px);aspect-ratio:2 / 1;margin-left:auto"></div></div>`,
  `<div style="width:300px;display:flex;flex-wrap:wrap;padding:6px;gap:10px 4px;align-content:space-between;height:200px">
     <div style="flex:1 1 120px;height:30px"></div><div style="flex:2 1 80px;height:50px;margin:3px"></div>
     <div style="width:40%;height:20px"></div><div style="flex-basis:50px;flex-grow:1;height:10px;border:3px solid red"></div></div>`,
  `<div style="width:360px;display:grid;grid-template-columns:repeat(3,minmax(0,1fr));grid-auto-rows:40px;gap:8px;padding:12px">
     <div style="grid-column:1 / 3"></div><div style="grid-row:span 2"></div><div></div><div></div>
     <div style="grid-column:2 / -1;justify-self:end;width:60px;align-self:center;height:20px"></div></div>`,
  `<div style="width:250px;padding:20px 10px;position:relative">
     <div style="margin:10px 0;height:20px"></div><div style="margin:25px 0 5px;height:20px;box-sizing:border-box;padding:4px;border:1px solid"></div>
     <div style="position:absolute;right:8px;bottom:8px;width:30%;height:12px"></div>
     <div style="display:flex;flex-direction:column;gap:6px;width:50%;margin:0 auto">
       <div style="height:8px"></div><div style="height:8px;align-self:flex-end;width:20px"></div></div></div>`,
];

const olvik = await startOlvik(process.argv[2]);
const dir = mkdtempSync(join(tmpdir(), 'olvik-export-boxes-'));
const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
const failures = [];
let compared = 0;
try {
  const { call } = olvik;
  const doc = (await call('create_document', { name: 'Boxes' })).data.document;
  const roots = [];
  for (const html of FIXTURES) {
    const written = await call('write_html', { document: doc, html });
    if (written.isError) throw new Error(`write_html: ${written.text}`);
    roots.push(...written.data.node_ids);
  }
  const exported = await call('export_html', { document: doc, node_ids: roots, include_ids: true });
  const file = join(dir, 'export.html');
  writeFileSync(file, exported.data.html);

  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto('file://' + file);
  if (errors.length) failures.push(`console errors: ${errors.join('; ')}`);
  // Each element's border box relative to the element of its artboard.
  const boxes = await page.evaluate((rootIds) => {
    const out = {};
    for (const root of rootIds) {
      const board = document.querySelector(`[data-id="${root}"]`);
      if (!board) continue;
      const origin = board.getBoundingClientRect();
      for (const el of [board, ...board.querySelectorAll('[data-id]')]) {
        const r = el.getBoundingClientRect();
        out[el.dataset.id] = { x: r.x - origin.x, y: r.y - origin.y, width: r.width, height: r.height };
      }
    }
    return out;
  }, roots);
  for (const root of roots) if (!(root in boxes)) failures.push(`artboard ${root} is not in the export`);
  for (const [id, theirs] of Object.entries(boxes)) {
    const node = await call('get_node', { document: doc, node_id: id });
    const ours = node.data?.box_in_artboard;
    if (!ours) { failures.push(`${id}: get_node has no box_in_artboard`); continue; }
    compared += 1;
    for (const key of ['x', 'y', 'width', 'height'])
      if (!(Math.abs(ours[key] - theirs[key]) <= 0.5))
        failures.push(`${id} ${key}: ours ${ours[key]}, Chromium ${theirs[key]}`);
  }
  if (compared < 30) failures.push(`only ${compared} elements compared`);
} finally {
  await browser.close();
  await olvik.stop();
  rmSync(dir, { recursive: true, force: true });
}
for (const f of failures) console.log(f);
console.log(`${compared - new Set(failures.map((f) => f.split(' ')[0])).size} of ${compared} elements matched`);
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
