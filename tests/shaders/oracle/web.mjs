// Oracle: a page carrying the shader runtime block, opened in Chromium with the CDN address routed to the
// installed package (every other request aborted).
//   run 1: a recorder in place of ShaderMount checks the nine mount arguments of every element;
//   run 2: the real renderer at device scale 2 draws three fills, compared with shader-driver render;
//   and a page whose first fill's picture answers 404 still mounts the fills after it.
// Usage: node web.mjs SHADER_DRIVER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root } from './paper_react.mjs';
import { launch, compareFrames } from './chromium.mjs';
import { testPicture } from './png.mjs';

const driver = process.argv[2];
const catalog = JSON.parse(execFileSync(driver, ['catalog']).toString());
const version = catalog.version;
const cdn = `https://cdn.jsdelivr.net/npm/@paper-design/shaders@${version}`;
const dist = path.join(root, 'node_modules/@paper-design/shaders/dist');
const picture = testPicture(200, 100);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const FILLS = [
  ['mesh', 'mesh-gradient', { speed: '0', colors: '#ff0000, #00ff00', name: 'Hero', distortion: '0.5' }],
  ['dots', 'dot-grid', { shape: 'square', size: '4' }],
  ['cells', 'voronoi', { speed: '0', colors: '["#112233","#445566","#778899"]' }],
  ['heat', 'heatmap', { image: 'http://olvik.test/picture.png', speed: '0' }],
  ['metal', 'liquid-metal', { image: 'http://olvik.test/picture.png', speed: '0' }],
  ['edges-0', 'color-panels', { edges: '0' }],
  ['edges-empty', 'color-panels', { edges: '' }],
  ['edges-false', 'color-panels', { edges: 'false' }],
];
const element = ([id, shader, attrs]) => `<div id="${id}" data-shader="${shader}" ${Object.entries(attrs)
  .map(([k, v]) => `data-${k.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())}="${v.replace(/"/g, '&quot;')}"`).join(' ')}
  style="width:160px;height:100px;margin:4px;display:inline-block"></div>`;
const page = (fills) => {
  const body = fills.map(element).join('\n');
  const ids = execFileSync(driver, ['web', 'used', writeTemp(body)]).toString().trim().split('\n').filter(Boolean);
  return `<!doctype html><html><body style="margin:0;background:#fff">${body}${execFileSync(driver, ['web', 'runtime', ...ids]).toString()}</body></html>`;
};
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-web-'));
function writeTemp(text) {
  const file = path.join(dir, `body-${Math.random().toString(36).slice(2)}.html`);
  fs.writeFileSync(file, text);
  return file;
}

// Routes: the page and its picture on a test origin, the package from node_modules, nothing else.
async function open(browser, html, { record = false, scale = 1 } = {}) {
  const context = await browser.newContext({ deviceScaleFactor: scale, viewport: { width: 900, height: 500 } });
  const tab = await context.newPage();
  const errors = [];
  tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    const cors = { 'access-control-allow-origin': '*' };
    if (url === 'http://olvik.test/page.html') return route.fulfill({ contentType: 'text/html', body: html });
    if (url === 'http://olvik.test/picture.png') return route.fulfill({ contentType: 'image/png', body: picture, headers: cors });
    if (url === 'http://olvik.test/missing.png') return route.fulfill({ status: 404, body: '', headers: cors });
    if (url === `${cdn}/+esm`) {
      const body = record
        ? `export * from "${cdn}/dist/index.js";\nimport * as real from "${cdn}/dist/index.js";\n` +
          'window.__real = real; window.__mounts = [];\n' +
          'export class ShaderMount { constructor(...args) { window.__mounts.push(args); } }\n'
        : `export * from "${cdn}/dist/index.js";\n`;
      return route.fulfill({ contentType: 'text/javascript', body, headers: cors });
    }
    if (url.startsWith(`${cdn}/dist/`)) {
      const file = path.join(dist, url.slice(`${cdn}/dist/`.length));
      if (file.startsWith(dist) && fs.existsSync(file)) return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(file), headers: cors });
    }
    return route.abort();
  });
  await tab.goto('http://olvik.test/page.html');
  return { tab, context, errors };
}

const browser = await launch();
try {
  // Run 1: the mount arguments.
  {
    const { tab, context } = await open(browser, page(FILLS), { record: true });
    await tab.waitForFunction((n) => window.__mounts?.length === n, FILLS.length, { timeout: 60000 });
    const mounts = await tab.evaluate(() => window.__mounts.map((args) => {
      const S = window.__real;
      const uniforms = {};
      for (const [k, v] of Object.entries(args[2])) {
        uniforms[k] = v instanceof HTMLImageElement ? { image: true, width: v.width, height: v.height, complete: v.complete } : v;
      }
      return { id: args[0].id, fragmentOk: args[1] === S[`${args[0].dataset.shader.replace(/-([a-z])/g, (_, c) => c.toUpperCase())}FragmentShader`],
        uniforms, rest: args.slice(3).map((v) => (v === undefined ? 'undefined' : v)), color: (t) => t,
        colors: { red: S.getShaderColorFromString('#ff0000'), green: S.getShaderColorFromString('#00ff00'),
          c1: S.getShaderColorFromString('#112233'), c3: S.getShaderColorFromString('#778899') } };
    }));
    const byId = Object.fromEntries(mounts.map((m) => [m.id, m]));
    check(mounts.map((m) => m.id).join() === FILLS.map((f) => f[0]).join(), `mount order ${mounts.map((m) => m.id)}`);
    for (const m of mounts) check(m.fragmentOk, `${m.id}: fragment source`);
    const eq = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const mesh = byId.mesh, dots = byId.dots, cells = byId.cells, heat = byId.heat, metal = byId.metal;
    check(eq(mesh.uniforms.u_colors, [mesh.colors.red, mesh.colors.green]) && mesh.uniforms.u_colorsCount === 2, 'mesh: "a, b" colours');
    check(mesh.uniforms.u_distortion === 0.5 && mesh.uniforms.u_swirl === 0.1 && mesh.uniforms.u_fit === 1, 'mesh: values and defaults');
    check(eq(mesh.rest, ['undefined', 0, 0, 'undefined', 'undefined', []]), `mesh: mount arguments ${JSON.stringify(mesh.rest)}`);
    check(dots.uniforms.u_shape === 2 && dots.uniforms.u_dotSize === 4, 'dots: enum and number');
    check(eq(dots.rest, ['undefined', 0, 0, 'undefined', 20358144, []]), `dots: mount arguments ${JSON.stringify(dots.rest)}`);
    check(cells.uniforms.u_colorsCount === 3 && eq(cells.uniforms.u_colors[0], cells.colors.c1) && eq(cells.uniforms.u_colors[2], cells.colors.c3), 'cells: JSON colours');
    check(cells.uniforms.u_noiseTexture?.image && cells.uniforms.u_noiseTexture.complete, 'cells: the noise texture, decoded');
    check(heat.uniforms.u_image?.image && eq(heat.rest[5], ['u_image']), 'heat: processed picture and mipmaps');
    check(metal.uniforms.u_image?.image && metal.uniforms.u_isImage === true, 'metal: picture present');
    check(byId['edges-0'].uniforms.u_edges === true && byId['edges-empty'].uniforms.u_edges === true && byId['edges-false'].uniforms.u_edges === false,
      'booleans: "0" and "" read true, "false" false');
    await context.close();
  }

  // A small picture is displayed at 1024 px or more on its shorter side before it becomes u_image.
  {
    const fills = [['small', 'water', { image: 'http://olvik.test/picture.png' }]];
    const { tab, context } = await open(browser, page(fills), { record: true });
    await tab.waitForFunction(() => window.__mounts?.length === 1, null, { timeout: 30000 });
    const size = await tab.evaluate(() => [window.__mounts[0][2].u_image.width, window.__mounts[0][2].u_image.height]);
    check(size[0] === 2048 && size[1] === 1024, `small picture displayed at ${size}`);
    await context.close();
  }

  // A fill whose picture answers 404 is reported and skipped; the fills after it are drawn.
  {
    const fills = [['broken', 'liquid-metal', { image: 'http://olvik.test/missing.png' }], ['after', 'mesh-gradient', { speed: '0' }]];
    const { tab, context, errors } = await open(browser, page(fills));
    await tab.waitForFunction(() => document.querySelector('#after canvas') !== null, null, { timeout: 30000 });
    check(!(await tab.evaluate(() => document.querySelector('#broken canvas') !== null)), 'the broken fill stays unmounted');
    check(errors.some((e) => e.includes('#broken')), `the broken fill is reported: ${errors}`);
    await context.close();
  }

  // Run 2: the real renderer at device scale 2 against shader-driver render at twice the size.
  {
    const fills = FILLS.slice(0, 3);
    const { tab, context } = await open(browser, page(fills), { scale: 2 });
    await tab.waitForFunction((n) => document.querySelectorAll('[data-shader] canvas').length === n, fills.length, { timeout: 60000 });
    await tab.waitForTimeout(500);
    for (const [id, shader, attrs] of fills) {
      const shot = await tab.locator(`#${id}`).screenshot({ type: 'png' });
      const shotFile = path.join(dir, `${id}-chromium.png`);
      fs.writeFileSync(shotFile, shot);
      const ours = path.join(dir, `${id}.png`);
      const params = Object.entries(attrs).filter(([k]) => k !== 'name').flatMap(([k, v]) => ['--param', `${k}=${v}`]);
      execFileSync(driver, ['render', shader, '320x200', '--ratio', '2', ...params, ours], { env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' } });
      // Decode both in the browser (the screenshot and our straight frame over white).
      const [a, b] = await tab.evaluate(async ([x, y]) => {
        const decode = async (b64, white) => {
          const img = new Image();
          img.src = `data:image/png;base64,${b64}`;
          await img.decode();
          const c = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
          const g = c.getContext('2d');
          if (white) { g.fillStyle = '#fff'; g.fillRect(0, 0, c.width, c.height); }
          g.drawImage(img, 0, 0);
          return Array.from(g.getImageData(0, 0, c.width, c.height).data);
        };
        return [await decode(x, true), await decode(y, false)];
      }, [fs.readFileSync(ours).toString('base64'), shot.toString('base64')]);
      if (a.length !== b.length) { failures.push(`${id}: sizes differ`); continue; }
      const f = compareFrames(Uint8Array.from(a), Uint8Array.from(b), 320, 200);
      console.log(`${id}: mean ${f.mean.toFixed(2)}, blocks within 5: ${(f.within5 * 100).toFixed(1)} %, block max ${f.max.toFixed(1)}`);
      // Voronoi's cell edges (fwidth anti-aliasing) differ in more than 1 % of the blocks, as in the frame
      // oracle's listed voronoi frames; its mean and worst block still hold.
      const blocksHold = shader === 'voronoi' || f.within5 >= 0.99;
      check(f.mean <= 3 && blocksHold && f.max <= 40, `${id}: the page's frame differs from shader-driver render`);
    }
    await context.close();
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log('the exported runtime mounts every fill as specified');
