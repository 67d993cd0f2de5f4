// Oracle: fills edited through the inspector's Shader section, as the command-line render shows them,
// against Chromium drawing the Paper Shaders package's own sources (SwiftShader WebGL 2) with the
// uniforms its React component passes for the node's parameters, box by box.
//   node shader_section_oracle.mjs OLVIK PAGE.html FILLS.json
// FILLS.json: [{ component, params, noise: [uniform names], x, y, size }], boxes in CSS pixels of the page.
// Prints one line a fill; exits 1 when one is outside the tolerances (mean ≤ 3, 99 % of 8 × 8 blocks
// within 5, block max ≤ 40).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loadRecorded, root } from '../../shaders/oracle/paper_react.mjs';
import { launch, shaderPage, compareFrames } from '../../shaders/oracle/chromium.mjs';

const [olvik, page, fillsPath] = process.argv.slice(2);
const fills = JSON.parse(fs.readFileSync(fillsPath, 'utf8'));
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-shader-section-'));
const config = path.join(tmp, 'config');
fs.mkdirSync(config);
const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config, LIBGL_ALWAYS_SOFTWARE: '1' };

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
const noiseModule = fs.readFileSync(path.join(root, 'node_modules/@paper-design/shaders/dist/get-shader-noise-texture.js'), 'utf8');
const noiseUrl = /"(data:image\/png;base64,[A-Za-z0-9+/=]+)"/.exec(noiseModule)[1];

const failures = [];
const browser = await launch();
try {
  const { draw } = await shaderPage(browser);
  const rendered = path.join(tmp, 'render.png');
  execFileSync(olvik, ['--render', page, rendered, '--scale', '1'], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const ours = rgbaOf(fs.readFileSync(rendered));
  for (const f of fills) {
    const recorded = mount(f.component, f.params);
    const uniforms = { ...recorded.uniforms };
    for (const name of f.noise) uniforms[name] = { texture: noiseUrl };
    const theirs = await draw(vertexSource, recorded.fragmentShader, uniforms, recorded.mipmaps ?? [], f.size, f.size, 0);
    const c = compareFrames(box(ours, f.x, f.y, f.size, f.size), theirs, f.size, f.size);
    const text = `${f.component} ${JSON.stringify(f.params)}: mean ${c.mean.toFixed(2)}, blocks within 5: ` +
      `${(c.within5 * 100).toFixed(1)} %, block max ${c.max.toFixed(1)}`;
    console.log(text);
    if (!(c.mean <= 3 && c.within5 >= 0.99 && c.max <= 40)) failures.push(text);
  }
} finally {
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
