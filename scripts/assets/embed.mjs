// The program's own pictures, embedded in the executable: the interface icons (Lucide drawings from
// lucide-static, each rewritten to one root format), the agent clients' logos (from the Lobe icon set, in
// a one-line form) and the application icon (drawn here). Writes embedded.cpp, the icon as app-icon.png
// and the licence texts into OUT_DIR; a file is written only when its bytes change. A missing icon or an
// unexpected drawing fails the build.
//
//   node embed.mjs OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { cppArray, writeIfChanged } from '../embedded_data.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const lucide = path.join(root, 'node_modules/lucide-static');
const lobe = path.join(root, 'node_modules/@lobehub/icons-static-svg');
const fail = (message) => { throw new Error(`embed.mjs: ${message}`); };

// In the order the program lists them.
const ICONS = [
  'mouse-pointer-2', 'blend', 'frame', 'square', 'circle', 'type', 'hand', 'eye', 'eye-off', 'lock', 'lock-open',
  'image', 'spline', 'component', 'layout-grid', 'columns-3', 'rows-3', 'arrow-right', 'arrow-down', 'text-wrap',
  'text-align-start', 'text-align-center', 'text-align-end', 'text-align-justify', 'bot', 'download', 'copy',
  'code', 'plug', 'scan', 'layers', 'sliders-horizontal', 'baseline', 'panel-left', 'panel-right',
  'rectangle-horizontal', 'align-start-vertical', 'align-center-vertical', 'align-end-vertical',
  'align-start-horizontal', 'align-center-horizontal', 'align-end-horizontal', 'stretch-horizontal',
  'stretch-vertical', 'move-horizontal', 'move-vertical', 'maximize-2', 'minimize-2', 'check', 'house', 'x',
  'file-text', 'plus', 'minus', 'diamond', 'rotate-cw', 'flip-horizontal-2', 'flip-vertical-2', 'italic',
  'underline', 'strikethrough', 'case-sensitive', 'hash', 'square-round-corner', 'chevron-down', 'chevron-right',
  'chevrons-up-down', 'settings', 'key-round', 'info', 'trash', 'code-xml', 'lock-keyhole', 'cloud', 'laptop',
  'circle-arrow-down', 'pen-tool', 'slash',
];
// The widget kit's own icons: menus, overflow buttons and notices name them beside the program's.
const KIT_ICONS = ['menu', 'ellipsis', 'circle-check', 'triangle-alert', 'circle-x'];
// The caption buttons' icons, drawn here on the same 24 px grid and root as the others.
const DRAWN_KIT_ICONS = [
  ['window-minimize', ['<path d="M6 12h12" />']],
  ['window-maximize', ['<rect x="6" y="6" width="12" height="12" rx="1.5" />']],
  ['window-restore', ['<rect x="5" y="9" width="10" height="10" rx="1.5" />', '<path d="M9 5h8.5A1.5 1.5 0 0 1 19 6.5V15" />']],
  ['window-close', ['<path d="M7 7l10 10" />', '<path d="M17 7 7 17" />']],
];
const LOGOS = ['claude', 'codex', 'cursor', 'grok'];

// Every icon's root, one attribute a line; the drawing follows it.
const ROOT = [
  ['xmlns', 'http://www.w3.org/2000/svg'], ['width', '24'], ['height', '24'], ['viewBox', '0 0 24 24'],
  ['fill', 'none'], ['stroke', 'currentColor'], ['stroke-width', '2'], ['stroke-linecap', 'round'],
  ['stroke-linejoin', 'round'],
];

function attributes(text) {
  return Object.fromEntries([...text.matchAll(/([\w:-]+)="([^"]*)"/g)].map((m) => [m[1], m[2]]));
}

// The root's attributes and what it holds, of an SVG text with one root element and comments around it.
function parseSvg(text, where) {
  const body = text.replace(/<!--[\s\S]*?-->/g, '').trim();
  const m = /^<svg\b([^>]*)>([\s\S]*)<\/svg>$/.exec(body);
  if (!m) fail(`${where} is not one svg element`);
  return { attributes: attributes(m[1]), content: m[2] };
}

const drawn = (elements) => `<svg\n${ROOT.map(([k, v]) => `  ${k}="${v}"\n`).join('')}>\n${elements.map((e) => `  ${e}\n`).join('')}</svg>\n`;

function icon(name) {
  const file = path.join(lucide, 'icons', `${name}.svg`);
  if (!fs.existsSync(file)) fail(`lucide-static has no icon "${name}"`);
  const svg = parseSvg(fs.readFileSync(file, 'utf8'), file);
  // The drawing is only valid under the root it was drawn for.
  for (const [key, value] of ROOT) {
    if (svg.attributes[key] !== value) fail(`${file}: ${key} is "${svg.attributes[key]}", not "${value}"`);
  }
  const elements = svg.content.split('\n').map((line) => line.trim()).filter((line) => line !== '');
  if (elements.length === 0) fail(`${file} draws nothing`);
  return drawn(elements);
}

// One line: the root with its namespace and viewBox, then the paths with their data and fill rule.
function logo(name) {
  const file = path.join(lobe, 'icons', `${name}.svg`);
  if (!fs.existsSync(file)) fail(`the Lobe icon set has no logo "${name}"`);
  const svg = parseSvg(fs.readFileSync(file, 'utf8'), file);
  const viewBox = svg.attributes.viewBox ?? fail(`${file} has no viewBox`);
  const content = svg.content.replace(/<title>[^<]*<\/title>/g, '');
  const paths = [...content.matchAll(/<path\b([^>]*?)\/?>(?:<\/path>)?/g)];
  if (paths.length === 0 || content.replace(/<path\b[^>]*?\/?>(?:<\/path>)?/g, '').trim() !== '') {
    fail(`${file} holds more than paths`);
  }
  const rule = svg.attributes['fill-rule'];
  const drawn = paths.map((p) => {
    const a = attributes(p[1]);
    const fillRule = a['fill-rule'] ?? rule;
    return `<path${fillRule ? ` fill-rule="${fillRule}"` : ''} d="${a.d ?? fail(`${file}: a path without data`)}"/>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}">${drawn.join('')}</svg>`;
}

// ---- The application icon: a rounded tile in a violet gradient with a white artboard frame, a filled
// circle and a pointer, drawn with signed distances and one-pixel edge coverage. ----
const SIZE = 1024;

function roundedBox(x, y, cx, cy, hw, hh, r) {
  const qx = Math.abs(x - cx) - hw + r;
  const qy = Math.abs(y - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

function triangle(x, y, [a, b, c]) {
  // Distance to a convex triangle given clockwise in screen space (negative inside).
  let inside = true;
  let d = Infinity;
  for (const [p, q] of [[a, b], [b, c], [c, a]]) {
    const ex = q[0] - p[0], ey = q[1] - p[1];
    const wx = x - p[0], wy = y - p[1];
    const t = Math.max(0, Math.min(1, (wx * ex + wy * ey) / (ex * ex + ey * ey)));
    d = Math.min(d, Math.hypot(wx - ex * t, wy - ey * t));
    if (ex * wy - ey * wx < 0) inside = false;
  }
  return inside ? -d : d;
}

const coverage = (d) => Math.max(0, Math.min(1, 0.5 - d));

function over(dst, [r, g, b], alpha) {
  const a = dst[3] + alpha * (1 - dst[3]);
  if (a === 0) return;
  for (let i = 0; i < 3; i++) dst[i] = ([r, g, b][i] * alpha + dst[i] * dst[3] * (1 - alpha)) / a;
  dst[3] = a;
}

function drawAppIcon() {
  const rgba = Buffer.alloc(SIZE * SIZE * 4);
  const top = [124, 92, 255], bottom = [59, 34, 180];
  const white = [255, 255, 255], accent = [255, 196, 76];
  const pointer = [[560, 540], [860, 690], [700, 745]];
  const pointerTail = [[560, 540], [700, 745], [640, 860]];
  for (let y = 0; y < SIZE; y++) {
    for (let x = 0; x < SIZE; x++) {
      const px = x + 0.5, py = y + 0.5;
      const pixel = [0, 0, 0, 0];
      // The tile's opaque body spans pixels 100 to 923, the margin the Home page places it by.
      const tile = coverage(roundedBox(px, py, 512, 512, 412, 412, 180));
      if (tile > 0) {
        const t = (px + py) / (2 * SIZE);
        over(pixel, top.map((c, i) => c + (bottom[i] - c) * t), tile);
        // The artboard: a frame 36 px wide.
        const frame = roundedBox(px, py, 440, 440, 230, 230, 56);
        over(pixel, white, coverage(Math.abs(frame) - 18) * tile);
        over(pixel, accent, coverage(Math.hypot(px - 440, py - 440) - 110) * tile);
        // The pointer with a dark outline so that it reads over the frame.
        const arrow = Math.min(triangle(px, py, pointer), triangle(px, py, pointerTail));
        over(pixel, [32, 18, 96], coverage(arrow - 22) * tile);
        over(pixel, white, coverage(arrow) * tile);
      }
      const at = (y * SIZE + x) * 4;
      for (let i = 0; i < 3; i++) rgba[at + i] = Math.round(pixel[i]);
      rgba[at + 3] = Math.round(pixel[3] * 255);
    }
  }
  return encodePng(SIZE, SIZE, rgba);
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// 8-bit RGBA, every row with the Sub filter.
function encodePng(width, height, rgba) {
  const stride = width * 4;
  const rows = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) {
    const out = y * (stride + 1);
    rows[out] = 1;
    for (let i = 0; i < stride; i++) {
      const left = i >= 4 ? rgba[y * stride + i - 4] : 0;
      rows[out + 1 + i] = (rgba[y * stride + i] - left) & 0xff;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- Output ----
const version = (dir) => JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')).version;

// The Lobe icon set's package carries its licence only by name; its text is the MIT licence under the
// copyright its read-me states.
function lobeLicence() {
  const pkg = JSON.parse(fs.readFileSync(path.join(lobe, 'package.json'), 'utf8'));
  if (pkg.license !== 'MIT') fail(`the Lobe icon set is now licensed "${pkg.license}"`);
  const readme = fs.readFileSync(path.join(lobe, 'README.md'), 'utf8');
  const holder = /Copyright © (\d{4}) \[([^\]]+)\]/.exec(readme) ?? fail('no copyright line in the Lobe read-me');
  return `MIT License

Copyright (c) ${holder[1]} ${holder[2]}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
`;
}

const out = process.argv[2] ?? fail('usage: embed.mjs OUT_DIR');
const icons = ICONS.map((name) => [`icons/${name}.svg`, icon(name)]);
const kitIcons = [
  ...KIT_ICONS.map((name) => [`icons/${name}.svg`, icon(name)]),
  ...DRAWN_KIT_ICONS.map(([name, elements]) => [`icons/${name}.svg`, drawn(elements)]),
];
const logos = LOGOS.map((name) => [`agents/${name}.svg`, logo(name)]);
const png = drawAppIcon();

writeIfChanged(path.join(out, 'app-icon.png'), png);
writeIfChanged(path.join(out, 'licenses/lucide/LICENSE'), fs.readFileSync(path.join(lucide, 'LICENSE')));
writeIfChanged(path.join(out, 'licenses/lobe-icons/LICENSE'), lobeLicence());

let cpp = `// Generated by scripts/assets/embed.mjs from lucide-static ${version(lucide)} and `;
cpp += `@lobehub/icons-static-svg ${version(lobe)}.\n`;
cpp += '#include "app/assets/embedded.h"\n\nnamespace olvik::assets::embedded {\nnamespace {\n';
const entries = (list, prefix) => {
  let text = '';
  list.forEach(([, svg], i) => { text += cppArray(`${prefix}_${i}`, svg); });
  text += `const Entry ${prefix}S[] = {\n`;
  list.forEach(([name, svg], i) => { text += `  {"${name}", {${prefix}_${i}, ${Buffer.byteLength(svg)}}},\n`; });
  return text + '};\n';
};
cpp += entries(icons, 'ICON') + entries(kitIcons, 'KIT_ICON') + entries(logos, 'LOGO') + cppArray('APP_ICON', png);
cpp += '}  // namespace\n\n';
cpp += 'std::span<const Entry> icons() { return ICONS; }\n';
cpp += 'std::span<const Entry> kit_icons() { return KIT_ICONS; }\n';
cpp += 'std::span<const Entry> logos() { return LOGOS; }\n';
cpp += `std::span<const std::uint8_t> app_icon_png() { return {APP_ICON, ${png.length}}; }\n`;
cpp += '\n}  // namespace olvik::assets::embedded\n';
writeIfChanged(path.join(out, 'embedded.cpp'), cpp);
