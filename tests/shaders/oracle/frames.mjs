// Oracle: every preset's Straight frame from the shader library's renderer (llvmpipe) against Chromium
// drawing the package's own sources with the uniforms the React components pass (SwiftShader WebGL 2); a
// frame that misses is drawn again by Chromium's WebGL 2 on llvmpipe, to tell a fault of ours from a frame
// that WebGL 2 itself draws two ways.
//   node frames.mjs SHADER_DRIVER [WIDTHxHEIGHT]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, shaderPage, compareFrames } from './chromium.mjs';
import { frameSetup } from './frame_setup.mjs';

const [driver, size = '640x400'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-frames-'));
const { catalog, vertexSource, recordedJob, frameLine } = await frameSetup(driver, dir);

// Frames that need more than the tolerances and that the second implementation does not show WebGL 2
// drawing two ways, with the cause where it is known. Their figures are printed on every run; a listed frame
// that comes within the tolerances, or that WebGL 2 draws two ways, is reported so the entry can go.
const LISTED = {
  'heatmap/Sepia': {
    reason: 'the grain is fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5453) times .27 of the heat (noise .75): sin differs in its last bits between llvmpipe and SwiftShader (each its own approximation), and the product turns them into another grain per pixel; with the grain set to 0 on both sides the frames agree (mean 0.74, block max 3.1)',
    // The grain alone: two WebGL 2 implementations draw it two ways.
    fixture: `#version 300 es
precision highp float;
uniform vec2 u_resolution;
out vec4 fragColor;
void main() {
  vec2 uv = gl_FragCoord.xy / u_resolution;
  fragColor = vec4(vec3(fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5453)), 1.);
}`,
  },
};
const listed = (id, preset) => LISTED[`${id}/${preset}`]?.reason ?? LISTED[id]?.reason;
const needed = new Set();

const jobs = [];
for (const shader of catalog.shaders) {
  shader.presets.forEach((preset, index) => {
    for (const time of [0, 1000]) jobs.push({ shader, preset, index, time, width, height });
  });
}
// Frames found missing at other sizes and times, drawn beside the catalogue's.
for (const [id, name, time, w, h] of [['perlin-noise', 'Default', 1700, 517, 333], ['perlin-noise', 'Worms', 1700, 517, 333],
  ['perlin-noise', 'Worms', 700, 1280, 720], ['heatmap', 'Default', 700, 517, 333], ['paper-texture', 'Default', 700, 517, 333]]) {
  const shader = catalog.shaders.find((s) => s.id === id);
  const index = shader.presets.findIndex((p) => p.name === name);
  jobs.push({ shader, preset: shader.presets[index], index, time, width: w, height: h });
}
const lines = jobs.map((j) => frameLine(j.shader, j.index, j.time, `${j.width}x${j.height}`));
const ours = execFileSync(driver, ['frames', dir], { input: lines.join('\n') + '\n', env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' }, maxBuffer: 1 << 24 })
  .toString().trim().split('\n').map(Number);

// A frame of 16 x 16 blocks, each taken from `a` or `b`, whichever block's channel means lie nearer ours.
function nearerBlocks(ours, a, b, w, h) {
  const out = Buffer.from(a);
  for (let by = 0; by < h; by += 16) {
    for (let bx = 0; bx < w; bx += 16) {
      const distance = (frame) => {
        const sum = [0, 0, 0, 0];
        for (let y = by; y < Math.min(by + 16, h); ++y) {
          for (let x = bx; x < Math.min(bx + 16, w); ++x) {
            const i = (y * w + x) * 4;
            for (let c = 0; c < 4; ++c) sum[c] += frame[i + c] - ours[i + c];
          }
        }
        return Math.max(...sum.map(Math.abs));
      };
      if (distance(b) >= distance(a)) continue;
      for (let y = by; y < Math.min(by + 16, h); ++y) {
        const i = (y * w + bx) * 4;
        b.copy(out, i, i, (y * w + Math.min(bx + 16, w)) * 4);
      }
    }
  }
  return out;
}
const within = (f) => f.mean <= 3 && f.within5 >= 0.99 && f.max <= 40;
const figuresText = (f) => `mean ${f.mean.toFixed(2)}, blocks within 5: ${(f.within5 * 100).toFixed(1)} %, block max ${f.max.toFixed(1)}`;
const browser = await launch();
const second = await launch('llvmpipe');
const failures = [];
const figures = {};
try {
  const { draw, renderer } = await shaderPage(browser);
  const other = await shaderPage(second);
  console.log(`Chromium WebGL 2: ${renderer}; second implementation: ${other.renderer}`);
  const secondUsable = /llvmpipe/.test(other.renderer);
  const drawJob = (page, job) => {
    const peer = recordedJob(job.shader, job.preset);
    return page.draw(vertexSource, peer.fragment, peer.uniforms, peer.mipmaps, job.width, job.height, job.time);
  };
  // The page's first frame of a shader with two textures, against the same frame once its textures are
  // made: a binding fault in the page would show only in a fresh page, as every single-frame tool opens.
  const twoTextures = jobs.findIndex((j) => j.shader.uniforms.filter((u) => u.kind === 'noise' || u.kind === 'image').length >= 2);
  const fresh = twoTextures >= 0 ? await drawJob({ draw }, jobs[twoTextures]) : null;
  for (const [n, job] of jobs.entries()) {
    const theirs = await drawJob({ draw }, job);
    if (n === twoTextures && !theirs.equals(fresh)) failures.push(`the page's first frame of ${job.shader.id}/${job.preset.name} differs from its repeat`);
    const mine = fs.readFileSync(path.join(dir, `${n}.rgba`));
    const f = compareFrames(mine, theirs, job.width, job.height);
    const key = job.shader.id;
    const worst = figures[key] ?? { mean: 0, p99: 0, max: 0 };
    figures[key] = { mean: Math.max(worst.mean, f.mean), p99: Math.max(worst.p99, f.p99), max: Math.max(worst.max, f.max) };
    const text = `${key}/${job.preset.name} at ${job.width} x ${job.height}, ${job.time} ms: ${figuresText(f)}`;
    if (within(f)) continue;
    // Out of the tolerances against SwiftShader: where each block of ours is one of the blocks Chromium's
    // WebGL 2 draws on SwiftShader or on llvmpipe, and those two differ from each other out of the
    // tolerances, WebGL 2 itself gives this frame two ways.
    if (secondUsable) {
      const elsewhere = await drawJob(other, job);
      const ourToEither = compareFrames(mine, nearerBlocks(mine, theirs, elsewhere, job.width, job.height), job.width, job.height);
      const between = compareFrames(theirs, elsewhere, job.width, job.height);
      if (within(ourToEither) && !within(between)) {
        console.log(`two ways in WebGL 2: ${text}; against the nearer implementation per block ${figuresText(ourToEither)}; SwiftShader to llvmpipe ${figuresText(between)}`);
        continue;
      }
    }
    const reason = listed(key, job.preset.name);
    if (!reason) failures.push(text);
    else {
      console.log(`listed: ${text} (${reason})`);
      needed.add(LISTED[`${key}/${job.preset.name}`] ? `${key}/${job.preset.name}` : key);
    }
  }
  // Every listed cause stands on a reduced fixture that the two implementations draw two ways.
  for (const [entry, { fixture }] of Object.entries(LISTED)) {
    if (!fixture) {
      failures.push(`${entry} is listed without a reduced fixture`);
      continue;
    }
    if (!secondUsable) continue;
    const mine = await draw(vertexSource, fixture, {}, [], 256, 256, 0);
    const elsewhere = await other.draw(vertexSource, fixture, {}, [], 256, 256, 0);
    const f = compareFrames(mine, elsewhere, 256, 256);
    if (within(f)) failures.push(`${entry}: both implementations draw its fixture alike (${figuresText(f)}), so the cause is not shown`);
    else console.log(`${entry}: its fixture, SwiftShader to llvmpipe: ${figuresText(f)}`);
  }
} finally {
  await browser.close();
  await second.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
const slowest = Math.max(...ours);
console.log(`${jobs.length} frames, ${width} x ${height} and the added ones; our slowest frame ${slowest.toFixed(0)} ms`);
for (const [id, f] of Object.entries(figures)) console.log(`${id}: mean ${f.mean.toFixed(2)}, block p99 ${f.p99.toFixed(2)}, block max ${f.max.toFixed(1)}`);
for (const entry of Object.keys(LISTED)) if (!needed.has(entry)) console.log(`listed, yet every frame within the tolerances: ${entry}`);
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
