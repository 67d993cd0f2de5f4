// Oracle: the page that `olvik --render PAGE OUT.png --export PAGE.html` writes draws its shader fills in
// Chromium (WebGL 2 on SwiftShader), with the CDN address of the runtime routed to the installed package
// and every other request answered by the test origin or aborted. The page must carry the runtime block
// with exactly the catalogue shaders it uses; each fill of a catalogue shader gets a drawn canvas close to
// shader-driver's offscreen frame of the same fill; an unknown shader id stays plain markup; a fill whose
// picture is missing fails alone.
// Usage: node shader_export_page.mjs OLVIK SHADER_DRIVER PAGE; prints "N passed, M failed".
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, compareFrames } from '../../shaders/oracle/chromium.mjs';

const [olvik, driver, source] = process.argv.slice(2);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const dist = path.join(root, 'node_modules/@paper-design/shaders/dist');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-shader-export-'));
const passed = [];
const failed = [];
const check = (ok, what) => (ok ? passed : failed).push(what);

// Fills drawn in the page (id, shader, parameters as the driver takes them), the unknown and the broken.
const DRAWN = [
  ['mesh', 'mesh-gradient', { speed: '0', colors: '#ff0000, #00ff00, #0000ff' }],
  ['dots', 'dot-grid', { size: '4' }],
  ['radial', 'static-radial-gradient', {}],
];

const exported = path.join(dir, 'export.html');
execFileSync(olvik, ['--render', source, path.join(dir, 'out.png'), '--export', exported], { stdio: 'inherit' });
const html = fs.readFileSync(exported, 'utf8');
const block = html.match(/<script type="module" data-paper-shaders>\nimport \* as S from "([^"]+)";\nconst SHADERS = (\{.*\});/);
check(block !== null, 'the exported page carries the shader runtime block');
if (block) {
  const ids = Object.keys(JSON.parse(block[2]));
  check(JSON.stringify(ids) === JSON.stringify(['dot-grid', 'liquid-metal', 'mesh-gradient', 'static-radial-gradient']),
    `the runtime's table holds the page's catalogue shaders, sorted (${ids})`);
}
const cdn = block ? block[1].replace(/\/\+esm$/, '') : '';

const browser = await launch();
try {
  const context = await browser.newContext({ deviceScaleFactor: 2, viewport: { width: 900, height: 400 } });
  const tab = await context.newPage();
  const errors = [];
  tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    const cors = { 'access-control-allow-origin': '*' };
    if (url === 'http://olvik.test/export.html') return route.fulfill({ contentType: 'text/html', body: html });
    if (url === 'http://olvik.test/missing.png') return route.fulfill({ status: 404, body: '', headers: cors });
    if (cdn && url === `${cdn}/+esm`) {
      return route.fulfill({ contentType: 'text/javascript', body: `export * from "${cdn}/dist/index.js";\n`, headers: cors });
    }
    if (cdn && url.startsWith(`${cdn}/dist/`)) {
      const file = path.join(dist, url.slice(`${cdn}/dist/`.length));
      if (file.startsWith(dist + path.sep) && fs.existsSync(file)) {
        return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(file), headers: cors });
      }
    }
    return route.abort();
  });
  await tab.goto('http://olvik.test/export.html');
  const drawnSelector = DRAWN.map(([id]) => `#${id} canvas`).join(', ');
  await tab.waitForFunction((n, s) => document.querySelectorAll(s).length === n, DRAWN.length, drawnSelector, { timeout: 60000 })
    .catch(() => {});
  await tab.waitForTimeout(500);
  const mounted = await tab.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-shader]')]
    .map((e) => [e.id, e.querySelector('canvas') !== null])));
  for (const [id] of DRAWN) check(mounted[id], `${id}: the fill is mounted`);
  check(mounted.unknown === false, 'an unknown shader id stays plain markup');
  check(mounted.metal === false, 'a fill whose picture is missing is not mounted');
  check(errors.some((e) => e.includes('#metal')), `the missing picture is reported for that fill alone (${errors.join('; ')})`);

  for (const [id, shader, params] of DRAWN) {
    if (!mounted[id]) continue;
    const shot = await tab.locator(`#${id}`).screenshot({ type: 'png' });
    const box = await tab.locator(`#${id}`).boundingBox();
    const [w, h] = [Math.round(box.width * 2), Math.round(box.height * 2)];
    const ours = path.join(dir, `${id}.png`);
    const args = Object.entries(params).flatMap(([k, v]) => ['--param', `${k}=${v}`]);
    execFileSync(driver, ['render', shader, `${w}x${h}`, '--ratio', '2', ...args, ours],
      { env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' } });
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
    if (a.length !== b.length) { check(false, `${id}: the page's fill is ${b.length / 4} pixels, ours ${a.length / 4}`); continue; }
    // Not blank: the drawn canvas varies over the fill.
    const spread = [0, 1, 2].map((c) => {
      let lo = 255, hi = 0;
      for (let i = c; i < b.length; i += 4) { lo = Math.min(lo, b[i]); hi = Math.max(hi, b[i]); }
      return hi - lo;
    });
    check(Math.max(...spread) > 30, `${id}: the page's canvas is drawn, not blank (channel spreads ${spread})`);
    const f = compareFrames(Uint8Array.from(a), Uint8Array.from(b), w, h);
    console.log(`${id}: mean ${f.mean.toFixed(2)}, blocks within 5: ${(f.within5 * 100).toFixed(1)} %, block max ${f.max.toFixed(1)}`);
    check(f.mean <= 3 && f.max <= 40, `${id}: the page's fill is close to shader-driver's frame`);
  }
  // Mounted, the first-colour stand-in lets go: the canvas alone draws the fill.
  const behind = await tab.evaluate(() => getComputedStyle(document.querySelector('#mesh')).backgroundColor);
  check(behind === 'rgba(0, 0, 0, 0)', `mounted, the mesh fill has no stand-in colour behind its canvas (${behind})`);
  await context.close();

  // The CDN refused (offline, or a content policy): nothing mounts, and each coloured fill shows its first
  // colour in its box instead of nothing.
  const offline = await browser.newContext({ deviceScaleFactor: 1, viewport: { width: 900, height: 400 } });
  await offline.route('**/*', (route) => (route.request().url() === 'http://olvik.test/export.html'
    ? route.fulfill({ contentType: 'text/html', body: html }) : route.abort()));
  const bare = await offline.newPage();
  await bare.goto('http://olvik.test/export.html');
  await bare.waitForTimeout(500);
  const centre = async (id) => {
    const shot = await bare.locator(`#${id}`).screenshot({ type: 'png' });
    return bare.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return Array.from(g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data);
    }, shot.toString('base64'));
  };
  const canvases = await bare.evaluate(() => document.querySelectorAll('[data-shader] canvas').length);
  check(canvases === 0, `with the CDN refused nothing is mounted (${canvases} canvases)`);
  const red = await centre('mesh');
  check(red[0] === 255 && red[1] === 0 && red[2] === 0 && red[3] === 255,
    `with the CDN refused the mesh fill shows its first colour #ff0000 (${red})`);
  const grey = await centre('unknown');
  check(grey[0] === 0x88 && grey[1] === 0x88 && grey[2] === 0x88, `a fill's own background stays its own (${grey})`);
  await offline.close();
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
for (const what of failed) console.error(`FAILED: ${what}`);
console.log(`${passed.length} passed, ${failed.length} failed`);
process.exit(failed.length ? 1 : 0);
