// Oracle: still shader fills of a design, as the program's command-line render and the agents'
// get_screenshot (through the official MCP SDK client) show them, against Chromium drawing the package's
// own sources with the uniforms the React components pass (SwiftShader WebGL 2), box by box.
//   node fills.mjs OLVIK CATALOG_JSON
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { loadRecorded, root } from './paper_react.mjs';
import { launch, shaderPage, compareFrames } from './chromium.mjs';
import { startHeadless } from '../../app/oracle/headless_instance.mjs';

const [olvik, catalogPath] = process.argv.slice(2);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-fills-'));
const config = path.join(tmp, 'config');
fs.mkdirSync(config);
const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config, LIBGL_ALWAYS_SOFTWARE: '1' };

// Three opaque fills of 200 × 200 CSS pixels, 20 apart, at their default presets held at time 0.
const SIZE = 200;
const fills = [
  { id: 'mesh-gradient', component: 'MeshGradient' },
  { id: 'voronoi', component: 'Voronoi' },
  { id: 'static-mesh-gradient', component: 'StaticMeshGradient' },
].map((f, i) => ({ ...f, x: 20 + i * (SIZE + 20), y: 20 }));
const page = path.join(tmp, 'fills.html');
fs.writeFileSync(page, `<!DOCTYPE html><html><body style="margin:0">
<div style="width:${20 + fills.length * (SIZE + 20)}px;height:${SIZE + 40}px;display:flex;gap:20px;padding:20px;background:#fff">
${fills.map((f) => `<div data-shader="${f.id}" data-speed="0" data-frame="0" style="width:${SIZE}px;height:${SIZE}px;flex:none"></div>`).join('\n')}
</div></body></html>\n`);

// A PNG read back as RGBA by Pillow, with its size.
function rgbaOf(png) {
  const script = 'import sys,io\nfrom PIL import Image\nim=Image.open(io.BytesIO(sys.stdin.buffer.read())).convert("RGBA")\n' +
    'sys.stdout.buffer.write(im.width.to_bytes(4,"little")+im.height.to_bytes(4,"little")+im.tobytes())';
  const out = execFileSync('/usr/bin/python3', ['-c', script], { input: png, maxBuffer: 1 << 28 });
  return { width: out.readUInt32LE(0), height: out.readUInt32LE(4), pixels: out.subarray(8) };
}
function box(picture, x, y, w, h) {
  const out = Buffer.alloc(w * h * 4);
  for (let row = 0; row < h; ++row) picture.pixels.copy(out, row * w * 4, ((y + row) * picture.width + x) * 4, ((y + row) * picture.width + x + w) * 4);
  return out;
}

const { mount } = await loadRecorded();
const vertexSource = (await import(path.join(root, 'node_modules/@paper-design/shaders/dist/vertex-shader.js'))).vertexShaderSource;
const catalog = JSON.parse(fs.readFileSync(catalogPath, 'utf8'));
const noiseModule = fs.readFileSync(path.join(root, 'node_modules/@paper-design/shaders/dist/get-shader-noise-texture.js'), 'utf8');
const noiseUrl = /"(data:image\/png;base64,[A-Za-z0-9+/=]+)"/.exec(noiseModule)[1];

const failures = [];
const browser = await launch();
let server;
try {
  const { draw } = await shaderPage(browser);
  const theirs = [];
  for (const f of fills) {
    const shader = catalog.shaders.find((s) => s.id === f.id);
    const recorded = mount(shader.component, { ...shader.presets[0].params, speed: 0, frame: 0 });
    const uniforms = { ...recorded.uniforms };
    for (const rule of shader.uniforms) if (rule.kind === 'noise') uniforms[rule.uniform] = { texture: noiseUrl };
    theirs.push(await draw(vertexSource, recorded.fragmentShader, uniforms, recorded.mipmaps ?? [], SIZE, SIZE, 0));
  }
  const judge = (road, picture) => {
    fills.forEach((f, i) => {
      const c = compareFrames(box(picture, f.x, f.y, SIZE, SIZE), theirs[i], SIZE, SIZE);
      const text = `${road} ${f.id}: mean ${c.mean.toFixed(2)}, blocks within 5: ${(c.within5 * 100).toFixed(1)} %, block max ${c.max.toFixed(1)}`;
      console.log(text);
      if (!(c.mean <= 3 && c.within5 >= 0.99 && c.max <= 40)) failures.push(text);
    });
  };

  // The command-line render of the artboard at scale 1.
  const rendered = path.join(tmp, 'render.png');
  execFileSync(olvik, ['--render', page, rendered, '--scale', '1'], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  judge('--render', rgbaOf(fs.readFileSync(rendered)));

  // The agents' screenshot of the same design.
  server = await startHeadless(olvik, { configDir: config, env: { LIBGL_ALWAYS_SOFTWARE: '1' } });
  const client = new Client({ name: 'fills-oracle', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(server.url)));
  const call = (name, args) => client.callTool({ name, arguments: args });
  const opened = await call('open_document', { path: page });
  if (opened.isError) throw new Error(JSON.stringify(opened.content));
  const document = opened.structuredContent?.document ?? JSON.parse(opened.content.find((c) => c.type === 'text').text).document;
  const shot = await call('get_screenshot', { document, scale: 1 });
  if (shot.isError) throw new Error(JSON.stringify(shot.content));
  const image = shot.content.find((c) => c.type === 'image');
  judge('get_screenshot', rgbaOf(Buffer.from(image.data, 'base64')));
  await client.close();
} finally {
  await browser.close();
  if (server) await server.stop();
  fs.rmSync(tmp, { recursive: true, force: true });
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
