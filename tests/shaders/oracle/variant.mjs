// A tool for reducing a frame difference to its cause: one preset's frame of a shader drawn by the shader
// library's renderer (llvmpipe) and by Chromium (SwiftShader), both from the same fragment source, the
// package's own with textual edits applied, so a changed expression is tried on both sides at once.
//   node variant.mjs SHADER_DRIVER ID PRESET TIME_MS [options]
//     --size WxH          frame size (640x400)
//     --edit FROM TO      replace every occurrence of the text FROM in the source by TO (repeatable)
//     --edits FILE        a JSON list of [FROM, TO] pairs, applied before --edit pairs
//     --ours FROM TO      as --edit, on the source our renderer draws only (after the shared edits)
//     --png DIR           write ours.png, theirs.png and diff.png (per-pixel |difference| × 8) there,
//                         and the frames' bytes as ours.rgba and theirs.rgba
//     --source            print the edited source
// PRESET is a preset's name or index. Prints the frame figures of the oracle and the worst pixels.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, shaderPage, compareFrames } from './chromium.mjs';
import { frameSetup } from './frame_setup.mjs';
import { encodePng } from './png.mjs';

const [driver, id, presetText, timeText, ...rest] = process.argv.slice(2);
if (!driver || !id || presetText === undefined || timeText === undefined) {
  console.error('usage: node variant.mjs SHADER_DRIVER ID PRESET TIME_MS [--size WxH] [--edit FROM TO]... [--edits FILE] [--png DIR] [--source]');
  process.exit(2);
}
let size = '640x400';
let pngDir = null;
let printSource = false;
const edits = [];
const later = [];
const oursOnly = [];
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === '--size') size = rest[++i];
  else if (rest[i] === '--edit') later.push([rest[++i], rest[++i]]);
  else if (rest[i] === '--ours') oursOnly.push([rest[++i], rest[++i]]);
  else if (rest[i] === '--edits') edits.push(...JSON.parse(fs.readFileSync(rest[++i], 'utf8')));
  else if (rest[i] === '--png') pngDir = rest[++i];
  else if (rest[i] === '--source') printSource = true;
  else throw new Error(`unknown option ${rest[i]}`);
}
edits.push(...later);
const [width, height] = size.split('x').map(Number);
const time = Number(timeText);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-variant-'));
try {
  const { catalog, vertexSource, recordedJob, frameLine } = await frameSetup(driver, dir);
  const shader = catalog.shaders.find((s) => s.id === id);
  if (!shader) throw new Error(`no shader ${id}`);
  const index = /^\d+$/.test(presetText) ? Number(presetText) : shader.presets.findIndex((p) => p.name === presetText);
  const preset = shader.presets[index];
  if (!preset) throw new Error(`no preset ${presetText} of ${id}`);
  const peer = recordedJob(shader, preset);
  const edited = (text, list) => list.reduce((t, [from, to]) => {
    if (!t.includes(from)) throw new Error(`the source of ${id} has no ${JSON.stringify(from)}`);
    return t.split(from).join(to);
  }, text);
  const fragment = edited(peer.fragment, edits);
  const ourFragment = edited(fragment, oursOnly);
  if (printSource) console.log(ourFragment);
  const sourcePath = path.join(dir, 'fragment.glsl');
  fs.writeFileSync(sourcePath, ourFragment);
  execFileSync(driver, ['frames', dir, `${id}=${sourcePath}`], { input: frameLine(shader, index, time, size) + '\n',
    env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' } });
  const ours = fs.readFileSync(path.join(dir, '0.rgba'));
  const browser = await launch();
  let theirs;
  try {
    const { draw } = await shaderPage(browser);
    theirs = await draw(vertexSource, fragment, peer.uniforms, peer.mipmaps, width, height, time);
  } finally {
    await browser.close();
  }
  const f = compareFrames(ours, theirs, width, height);
  console.log(`${id}/${preset.name} at ${time} ms, ${edits.length + oursOnly.length} edits: mean ${f.mean.toFixed(2)}, blocks within 5: ${(f.within5 * 100).toFixed(1)} %, block p99 ${f.p99.toFixed(2)}, block max ${f.max.toFixed(1)}`);
  const worst = [];
  let differing = 0;
  for (let p = 0; p < width * height; ++p) {
    let d = 0;
    for (let c = 0; c < 4; ++c) d = Math.max(d, Math.abs(ours[p * 4 + c] - theirs[p * 4 + c]));
    if (d) ++differing;
    worst.push([d, p]);
  }
  worst.sort((a, b) => b[0] - a[0]);
  console.log(`pixels differing: ${differing} of ${width * height}`);
  for (const [d, p] of worst.slice(0, 8)) {
    if (!d) break;
    const at = (b) => Array.from(b.subarray(p * 4, p * 4 + 4)).join(',');
    console.log(`  (${p % width}, ${Math.floor(p / width)}) from the top: ours ${at(ours)} theirs ${at(theirs)}`);
  }
  if (pngDir) {
    fs.mkdirSync(pngDir, { recursive: true });
    const diff = new Uint8Array(ours.length);
    for (let i = 0; i < ours.length; i += 4) {
      for (let c = 0; c < 3; ++c) diff[i + c] = Math.min(255, 8 * Math.max(Math.abs(ours[i + c] - theirs[i + c]), Math.abs(ours[i + 3] - theirs[i + 3])));
      diff[i + 3] = 255;
    }
    fs.writeFileSync(path.join(pngDir, 'ours.png'), encodePng(new Uint8Array(ours), width, height));
    fs.writeFileSync(path.join(pngDir, 'theirs.png'), encodePng(new Uint8Array(theirs), width, height));
    fs.writeFileSync(path.join(pngDir, 'diff.png'), encodePng(diff, width, height));
    fs.writeFileSync(path.join(pngDir, 'ours.rgba'), ours);
    fs.writeFileSync(path.join(pngDir, 'theirs.rgba'), theirs);
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
