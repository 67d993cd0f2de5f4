// Oracle: every preset's Straight frame from the shader library's renderer (llvmpipe) against Chromium
// drawing the package's own sources with the uniforms the React components pass (SwiftShader WebGL 2).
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

// Frames that need more than the tolerances, with the cause where it is known. Their figures are printed on
// every run; a listed frame that comes within the tolerances is reported so the entry can go.
const MIPMAPS =
  "the picture is mipmapped: llvmpipe filters 8-bit textures with 8-bit fixed-point weights and SwiftShader in floating point, and the fragment stage filters only textures without mipmaps itself; filtering between mipmap levels as well (the level from the coarse derivatives) made heatmap/Default and lens-distortion/Duotone agree but moved fluted-glass (mean 13.8), paper-texture and water further, as the sources sample in non-uniform control flow, where derivatives are undefined";
const LISTED = {
  'fluted-glass/Folds': MIPMAPS,
  'heatmap/Default': MIPMAPS,
  'lens-distortion/Duotone': MIPMAPS,
  'heatmap/Sepia': 'the grain is fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5453) times .27 of the heat (noise .75): sin differs in its last bits between llvmpipe and SwiftShader (each its own approximation), and the product turns them into another grain per pixel; with the grain set to 0 on both sides the frames agree (mean 0.74, block max 3.1)',
  'dithering/Bugs': 'one 9 x 9 dot flips: there the shape pow(abs(sin(x) * cos(y)), 6.) lies on the dither threshold, and sin and cos differ in their last bits between llvmpipe and SwiftShader (each its own approximation); with both replaced by fract ramps on both sides the frame agrees exactly',
  'pulsing-border/Northern lights': 'the spots move by sin and cos of t = 1.2 * (time + 109), whose last bits differ between llvmpipe and SwiftShader at such arguments; without the 109 s offset on both sides the frame at 1000 ms agrees (block max 0.2)',
  'color-panels/Glass': 'the banding dither of plus or minus half a level comes from sin, whose last bits differ between llvmpipe and SwiftShader, and the nearly transparent panel edges multiply it up to whole colours when made straight; with the dither set to 0 on both sides the frames agree (block max 2.3 and 9.5)',
};
const listed = (id, preset) => LISTED[`${id}/${preset}`] ?? LISTED[id];
const needed = new Set();

const jobs = [];
for (const shader of catalog.shaders) {
  shader.presets.forEach((preset, index) => {
    for (const time of [0, 1000]) jobs.push({ shader, preset, index, time });
  });
}
const lines = jobs.map((j) => frameLine(j.shader, j.index, j.time, `${width}x${height}`));
const ours = execFileSync(driver, ['frames', dir], { input: lines.join('\n') + '\n', env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' }, maxBuffer: 1 << 24 })
  .toString().trim().split('\n').map(Number);

const browser = await launch();
const failures = [];
const figures = {};
try {
  const { draw, renderer } = await shaderPage(browser);
  console.log(`Chromium WebGL 2: ${renderer}`);
  for (const [n, job] of jobs.entries()) {
    const peer = recordedJob(job.shader, job.preset);
    const theirs = await draw(vertexSource, peer.fragment, peer.uniforms, peer.mipmaps, width, height, job.time);
    const mine = fs.readFileSync(path.join(dir, `${n}.rgba`));
    const f = compareFrames(mine, theirs, width, height);
    const key = job.shader.id;
    const worst = figures[key] ?? { mean: 0, p99: 0, max: 0 };
    figures[key] = { mean: Math.max(worst.mean, f.mean), p99: Math.max(worst.p99, f.p99), max: Math.max(worst.max, f.max) };
    const text = `${key}/${job.preset.name} at ${job.time} ms: mean ${f.mean.toFixed(2)}, blocks within 5: ${(f.within5 * 100).toFixed(1)} %, block max ${f.max.toFixed(1)}`;
    const within = f.mean <= 3 && f.within5 >= 0.99 && f.max <= 40;
    const reason = listed(key, job.preset.name);
    if (!within && !reason) failures.push(text);
    if (!within && reason) console.log(`listed: ${text} (${reason})`);
    if (!within && reason) needed.add(LISTED[`${key}/${job.preset.name}`] ? `${key}/${job.preset.name}` : key);
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
const slowest = Math.max(...ours);
console.log(`${jobs.length} frames at ${width} x ${height}; our slowest frame ${slowest.toFixed(0)} ms`);
for (const [id, f] of Object.entries(figures)) console.log(`${id}: mean ${f.mean.toFixed(2)}, block p99 ${f.p99.toFixed(2)}, block max ${f.max.toFixed(1)}`);
for (const entry of Object.keys(LISTED)) if (!needed.has(entry)) console.log(`listed, yet every frame within the tolerances: ${entry}`);
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
