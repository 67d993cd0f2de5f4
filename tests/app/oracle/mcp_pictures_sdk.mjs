// Oracle: the picture, asset and comparison tools of a headless instance as the official MCP SDK client
// sees them, their files read back by `file`, `identify`, `cmp` and ImageMagick's `compare`.
// Usage: node mcp_pictures_sdk.mjs OLVIK PAGE_HTML
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startHeadless } from './headless_instance.mjs';

const [olvik, pageTemplate] = process.argv.slice(2);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-pictures-'));
const config = path.join(tmp, 'config');
fs.mkdirSync(config);
const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config };
const sh = (command, args, input) => execFileSync(command, args, { encoding: input === undefined ? 'utf8' : undefined, input, env });

// Fixtures: a 6 × 4 PNG, a text file named like a picture, the page naming both by absolute path.
const logo = path.join(tmp, 'logo.png');
sh('convert', ['-size', '6x4', 'xc:rgb(10,200,30)', logo]);
const bad = path.join(tmp, 'bad.png');
fs.writeFileSync(bad, 'plain text, no picture');
const notes = path.join(tmp, 'notes.txt');
fs.writeFileSync(notes, 'plain text');
const page = path.join(tmp, 'page.html');
fs.writeFileSync(page, fs.readFileSync(pageTemplate, 'utf8').replaceAll('LOGO', logo).replaceAll('BAD', bad));

// The layer ids, as the command-line render's boxes name them.
const boxesFile = path.join(tmp, 'boxes.json');
sh(olvik, ['--render', page, path.join(tmp, 'page.png'), '--boxes', boxesFile]);
const probeIds = {};
{
  const plain = path.join(tmp, 'plain.html');
  fs.writeFileSync(plain, fs.readFileSync(page, 'utf8').replaceAll(/ data-probe="[a-z]+"/g, ''));
  const plainBoxes = path.join(tmp, 'plain.json');
  sh(olvik, ['--render', plain, path.join(tmp, 'plain.png'), '--boxes', plainBoxes]);
  const probed = Object.entries(JSON.parse(fs.readFileSync(boxesFile, 'utf8')));
  const ids = Object.keys(JSON.parse(fs.readFileSync(plainBoxes, 'utf8')));
  probed.forEach(([key], i) => { if (key.startsWith('p')) probeIds[key.slice(1)] = ids[i]; });
}

const server = await startHeadless(olvik, { configDir: config });
const url = server.url;

async function connect() {
  const client = new Client({ name: 'pictures-oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(url)));
  return client;
}
const call = (client, name, args) => client.callTool({ name, arguments: args });
const textOf = (result) => result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n');
const data = (result) => result.structuredContent?.data ?? result.structuredContent;
const failure = (result) => { assert.equal(result.isError, true, JSON.stringify(result)); return textOf(result); };

let failures = 0;
async function check(name, body) {
  try { await body(); console.log(`ok ${name}`); } catch (error) {
    failures += 1;
    console.log(`FAIL ${name}: ${error.message}`);
    if (server.said.length) console.log(server.said.slice(-5).join('\n'));
  }
}

const client = await connect();
try {
  const opened = await call(client, 'open_document', { path: page });
  assert.notEqual(opened.isError, true, textOf(opened));
  const document = data(opened).document;

  await check('get_screenshot clamps and describes', async () => {
    for (const [scale, caption, width, height] of [[10, '800×400 px at scale 4', 800, 400], [0, '20×10 px at scale 0.1', 21, 11], // the picture's side rounds the float product up
      [1.25, '250×125 px at scale 1.3', 250, 125]]) {
      const shot = await call(client, 'get_screenshot', { document, node_id: probeIds.artboard, scale });
      assert.notEqual(shot.isError, true, textOf(shot));
      assert.equal(textOf(shot), caption);
      const image = shot.content.find((c) => c.type === 'image');
      assert.equal(image.mimeType, 'image/png');
      const kind = sh('file', ['-'], Buffer.from(image.data, 'base64')).toString();
      assert.match(kind, new RegExp(`PNG image data, ${width} x ${height}`));
      assert.deepEqual(data(shot), { width, height, mime_type: 'image/png' });
    }
  });

  await check('export_image formats and files', async () => {
    const jpeg = path.join(tmp, 'card.jpeg');
    const first = await call(client, 'export_image', { document, node_id: probeIds.artboard, format: 'jpg', path: jpeg });
    assert.notEqual(first.isError, true, textOf(first));
    assert.equal(sh('identify', ['-format', '%m %Q', jpeg]), 'JPEG 92');
    assert.match(failure(await call(client, 'export_image', { document, format: 'jpg', path: jpeg })), /File exists/);
    assert.match(failure(await call(client, 'export_image', { document, path: path.join(tmp, 'x.jpeg') })), /path must end in \.png/);
    const none = await call(client, 'export_image', { document, node_id: probeIds.artboard });
    assert.equal(data(none).path, null);
    assert.equal(none.content.filter((c) => c.type === 'image').length, 1);
    // The schema refuses "PNG" before the tool sees it.
    assert.equal((await call(client, 'export_image', { document, format: 'PNG' })).isError, true);
  });

  await check('add_asset copies pictures in', async () => {
    const added = data(await call(client, 'add_asset', { document, path: `file://${logo}` }));
    assert.match(added.src, /^logo-[0-9a-f]+\.png$/);
    assert.equal(`${added.width} ${added.height}`, sh('identify', ['-format', '%w %h', logo]));
    assert.equal(added.html, `<img src="${added.src}" style="width: 6px; height: 4px">`);
    assert.equal(failure(await call(client, 'add_asset', { document, path: notes })),
      'that file is not an image Olvik can read (PNG, JPEG, GIF, WebP, BMP or SVG)');
  });

  await check('get_asset copies only pictures out', async () => {
    const out = path.join(os.tmpdir(), `olvik-out-${process.pid}.png`);
    fs.rmSync(out, { force: true });
    const written = await call(client, 'get_asset', { document, node_id: probeIds.logo, path: out });
    assert.notEqual(written.isError, true, textOf(written));
    sh('cmp', [out, logo]);
    fs.rmSync(out);
    assert.equal(data(await call(client, 'get_asset', { document, node_id: probeIds.vector })).mime_type, 'image/svg+xml');
    assert.equal(failure(await call(client, 'get_asset', { document, node_id: probeIds.frame })),
      'node is not an image or SVG; use background_index for background images');
    assert.equal(data(await call(client, 'get_asset', { document, node_id: probeIds.backdrop, background_index: 0 })).mime_type, 'image/png');
    assert.equal(failure(await call(client, 'get_asset', { document, node_id: probeIds.bad })),
      'that file is not an image Olvik can read (PNG, JPEG, GIF, WebP, BMP or SVG)');
  });

  await check('compare_to_reference against ImageMagick', async () => {
    const same = await call(client, 'compare_to_reference', { document, node_id: probeIds.artboard, reference: ` ${probeIds.artboard} ` });
    assert.equal(data(same).differing_pixels, 0);
    assert.equal(data(same).overlay_node_id, null);
    const render = path.join(tmp, 'render.png');
    await call(client, 'export_image', { document, node_id: probeIds.big, path: render });
    const rolled = path.join(tmp, 'rolled.png');
    sh('convert', [render, '-roll', '+5+0', rolled]);
    const magick = execFileSync('sh', ['-c', `compare -metric AE -fuzz 10% '${render}' '${rolled}' null: 2>&1 || true`], { encoding: 'utf8' });
    const compared = await call(client, 'compare_to_reference', { document, node_id: probeIds.big, reference: rolled });
    const ours = data(compared).differing_pixels;
    assert.ok(Math.abs(ours - Number(magick)) <= Number(magick) * 0.01 + 1, `ours ${ours}, ImageMagick ${magick}`);
    const placed = data(await call(client, 'compare_to_reference', { document, node_id: probeIds.artboard, reference: logo, overlay: true }));
    assert.match(placed.overlay_node_id, /^n\d+$/);
    const again = data(await call(client, 'compare_to_reference', { document, node_id: probeIds.artboard, reference: logo, overlay: true }));
    assert.notEqual(again.overlay_node_id, placed.overlay_node_id);
  });

  await check('changed_during_call while a large screenshot renders', async () => {
    const other = await connect();
    const slow = call(client, 'get_screenshot', { document, node_id: probeIds.big, scale: 4 });
    await new Promise((r) => setTimeout(r, 20));
    const edit = await call(other, 'compare_to_reference', { document, node_id: probeIds.artboard, reference: logo, overlay: true });
    assert.notEqual(edit.isError, true, textOf(edit));
    const shot = await slow;
    assert.equal(shot.structuredContent.changed_during_call, true, JSON.stringify(shot.structuredContent));
    await other.close();
  });

  await check('capture_url of a page served by python3 -m http.server', async () => {
    const site = path.join(tmp, 'site');
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(site, 'index.html'), '<html><head><title>Served</title></head><body style="margin: 0">' +
      '<div style="width: 320px; height: 140px; background: rgb(0, 150, 80)"><p>Hello</p></div></body></html>');
    const port = 20000 + (process.pid % 20000);
    const http = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site], { stdio: 'ignore' });
    try {
      await new Promise((r) => setTimeout(r, 800));
      const pageUrl = `http://127.0.0.1:${port}/index.html`;
      for (const as of ['layers', 'image']) {
        const before = (await call(client, 'list_documents', {})).structuredContent.documents.find((d) => d.document === document);
        const captured = await call(client, 'capture_url', { document, url: pageUrl, as, width: 400, height: 300, full_page: false });
        assert.notEqual(captured.isError, true, textOf(captured));
        assert.equal(data(captured).as, as);
        assert.equal(data(captured).title, 'Served');
        if (as === 'image') assert.deepEqual([data(captured).width, data(captured).height], [400, 300]);
        const after = (await call(client, 'list_documents', {})).structuredContent.documents.find((d) => d.document === document);
        assert.equal(after.artboards, before.artboards + 1);
      }
    } finally {
      http.kill();
    }
  });
} finally {
  await client.close();
  await server.stop();
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(failures ? `${failures} failures` : 'all passed');
process.exit(failures ? 1 : 0);
