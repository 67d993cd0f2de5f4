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
const LISTED = {
  heatmap: 'the grain of the Sepia preset differs per pixel; block averages agree within 15 levels',
  'fluted-glass/Folds': 'band edges (fwidth anti-aliasing): 98.6 % of blocks within 5 levels, block max 12',
  'warp': 'edges of the noise-warped bands differ (derivative and hash precision between llvmpipe and SwiftShader)',
  'voronoi/Lights': 'cell edges (fwidth anti-aliasing) differ',
  metaballs: 'ball edges (fwidth anti-aliasing) differ',
  'dithering/Bugs': 'one block at a dither threshold',
  'pulsing-border': 'smoke edges differ',
  'color-panels/Glass': 'panel edges differ',
  'lens-distortion/Duotone': 'edges differ',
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
