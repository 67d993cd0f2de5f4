// One headless Chromium with WebGL 2 on SwiftShader, and a page that draws a Paper shader the way the
// package's ShaderMount does (same sources, uniforms, texture set-up), returning straight RGBA pixels.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { root } from './paper_react.mjs';

// `implementation` 'llvmpipe' puts WebGL 2 on ANGLE over Mesa's llvmpipe instead: a second conforming
// implementation in the same browser, to tell a fault of ours from a frame WebGL 2 itself draws two ways.
export async function launch(implementation = 'swiftshader') {
  const backend = implementation === 'llvmpipe' ? ['--use-angle=gl-egl'] : ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  const args = ['--headless', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', ...backend, '--ignore-gpu-blocklist'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const env = implementation === 'llvmpipe' ? { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' } : process.env;
  return chromium.launch({ executablePath: '/usr/bin/chromium', args, env });
}

// The page's drawing code: runs in the browser.
const HARNESS = () => {
  const canvas = document.createElement('canvas');
  const gl = canvas.getContext('webgl2', { premultipliedAlpha: true });
  if (!gl) throw new Error('no WebGL 2');
  const programs = new Map();
  const images = new Map();
  const quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]), gl.STATIC_DRAW);
  const compile = (vertex, fragment) => {
    const key = fragment;
    if (programs.has(key)) return programs.get(key);
    const shader = (type, text) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
      return s;
    };
    // As the package's createProgram: low-precision devices get highp.
    const format = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER, gl.MEDIUM_FLOAT);
    if (format && format.precision < 23) {
      vertex = vertex.replace(/precision\s+(lowp|mediump)\s+float;/g, 'precision highp float;');
      fragment = fragment.replace(/precision\s+(lowp|mediump)\s+float/g, 'precision highp float')
        .replace(/\b(uniform|varying|attribute)\s+(lowp|mediump)\s+(\w+)/g, '$1 highp $3');
    }
    const p = gl.createProgram();
    gl.attachShader(p, shader(gl.VERTEX_SHADER, vertex));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, fragment));
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
    programs.set(key, p);
    return p;
  };
  const texture = async (url, mipmapped) => {
    const key = url + mipmapped;
    if (images.has(key)) return images.get(key);
    const img = new Image();
    img.src = url;
    await img.decode();
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);
    if (mipmapped) {
      gl.generateMipmap(gl.TEXTURE_2D);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
    }
    const entry = { t, aspect: img.naturalWidth / img.naturalHeight };
    images.set(key, entry);
    return entry;
  };
  // uniforms: name → number | boolean | [r,g,b,a] | [[r,g,b,a], ...] | {texture: url}
  window.drawFrame = async (vertex, fragment, uniforms, mipmaps, width, height, timeMs, readOnly = false) => {
    const p = compile(vertex, fragment);
    canvas.width = width;
    canvas.height = height;
    const fb = gl.createFramebuffer();
    const rb = gl.createRenderbuffer();
    gl.bindRenderbuffer(gl.RENDERBUFFER, rb);
    gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA8, width, height);
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, rb);
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(p);
    const position = gl.getAttribLocation(p, 'a_position');
    gl.bindBuffer(gl.ARRAY_BUFFER, quad);
    gl.enableVertexAttribArray(position);
    gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
    const all = { ...uniforms, u_time: timeMs * 1e-3, u_pixelRatio: 1, u_resolution: [width, height] };
    let unit = 0;
    const count = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS);
    for (let i = 0; i < count; ++i) {
      const info = gl.getActiveUniform(p, i);
      const name = info.name.replace(/\[0\]$/, '');
      const at = gl.getUniformLocation(p, info.name);
      const v = all[name];
      if (info.type === gl.SAMPLER_2D) {
        if (!v?.texture) continue;
        // A texture made here is bound to the active unit while it is filled: make that unit this
        // sampler's, or the first frame of a shader with two textures samples the second in both.
        gl.activeTexture(gl.TEXTURE0 + unit);
        const tex = await texture(v.texture, mipmaps.includes(name));
        gl.bindTexture(gl.TEXTURE_2D, tex.t);
        gl.uniform1i(at, unit);
        all[`${name}AspectRatio`] = tex.aspect;
        ++unit;
      }
    }
    for (let i = 0; i < count; ++i) {
      const info = gl.getActiveUniform(p, i);
      const name = info.name.replace(/\[0\]$/, '');
      const at = gl.getUniformLocation(p, info.name);
      const v = all[name];
      if (v === undefined || v === null || info.type === gl.SAMPLER_2D) continue;
      if (info.type === gl.FLOAT) gl.uniform1f(at, v);
      else if (info.type === gl.BOOL) gl.uniform1i(at, v ? 1 : 0);
      else if (info.type === gl.FLOAT_VEC2) gl.uniform2fv(at, v);
      else if (info.type === gl.FLOAT_VEC4) gl.uniform4fv(at, info.size > 1 ? v.flat() : v);
    }
    gl.drawArrays(gl.TRIANGLES, 0, 6);
    const px = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, px);
    gl.deleteFramebuffer(fb);
    gl.deleteRenderbuffer(rb);
    if (readOnly) return null;
    // Rows top to bottom, straight alpha with the renderer's rounding.
    const out = new Uint8Array(px.length);
    const row = width * 4;
    for (let y = 0; y < height; ++y) out.set(px.subarray((height - 1 - y) * row, (height - y) * row), y * row);
    for (let i = 0; i < out.length; i += 4) {
      const a = out[i + 3];
      if (a === 0) { out[i] = out[i + 1] = out[i + 2] = 0; }
      else if (a !== 255) for (let c = 0; c < 3; ++c) out[i + c] = Math.min(255, Math.floor((out[i + c] * 255 + (a >> 1)) / a));
    }
    let text = '';
    for (let i = 0; i < out.length; i += 32768) text += String.fromCharCode.apply(null, out.subarray(i, i + 32768));
    return btoa(text);
  };
  const probe = document.createElement('canvas').getContext('webgl2');
  const debug = probe.getExtension('WEBGL_debug_renderer_info');
  return debug ? probe.getParameter(debug.UNMASKED_RENDERER_WEBGL) : probe.getParameter(probe.RENDERER);
};

export async function shaderPage(browser) {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><body></body>');
  const renderer = await page.evaluate(HARNESS);
  const draw = async (vertex, fragment, uniforms, mipmaps, width, height, timeMs) =>
    Buffer.from(await page.evaluate(([v, f, u, m, w, h, t]) => window.drawFrame(v, f, u, m, w, h, t),
      [vertex, fragment, uniforms, mipmaps, width, height, timeMs]), 'base64');
  // Milliseconds per frame (draw and read back) over `frames` frames after one warm-up frame.
  const time = (vertex, fragment, uniforms, mipmaps, width, height, frames) =>
    page.evaluate(async ([v, f, u, m, w, h, n]) => {
      await window.drawFrame(v, f, u, m, w, h, 0, true);
      const start = performance.now();
      for (let i = 1; i <= n; ++i) await window.drawFrame(v, f, u, m, w, h, i * 16, true);
      return (performance.now() - start) / n;
    }, [vertex, fragment, uniforms, mipmaps, width, height, frames]);
  return { page, renderer, draw, time };
}

// A blank page at http://olvik.test/ that imports the package from /dist/ (served from node_modules) and
// reads the PNG pictures of `pictures` (a folder, optional) by name; every other address is refused.
export async function packagePage(browser, pictures) {
  const dist = path.join(root, 'node_modules/@paper-design/shaders/dist');
  const context = await browser.newContext();
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== 'http://olvik.test') return route.abort();
    if (url.pathname === '/') return route.fulfill({ contentType: 'text/html', body: '<!doctype html><body></body>' });
    const inPackage = url.pathname.startsWith('/dist/');
    if (!inPackage && !pictures) return route.abort();
    const base = inPackage ? dist : pictures;
    const file = path.join(base, url.pathname.slice(inPackage ? 6 : 1));
    if (!file.startsWith(base + path.sep)) return route.abort();
    if (!fs.existsSync(file)) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ contentType: inPackage ? 'text/javascript' : 'image/png', body: fs.readFileSync(file) });
  });
  const tab = await context.newPage();
  await tab.goto('http://olvik.test/');
  return tab;
}

// The frame comparison: mean difference per channel, and the 16 × 16 block means.
export function compareFrames(ours, theirs, width, height) {
  const sum = [0, 0, 0, 0];
  for (let i = 0; i < ours.length; ++i) sum[i & 3] += Math.abs(ours[i] - theirs[i]);
  const n = width * height;
  const mean = Math.max(...sum.map((s) => s / n));
  const blocks = [];
  for (let by = 0; by < height; by += 16) {
    for (let bx = 0; bx < width; bx += 16) {
      const a = [0, 0, 0, 0], b = [0, 0, 0, 0];
      let count = 0;
      for (let y = by; y < Math.min(by + 16, height); ++y) {
        for (let x = bx; x < Math.min(bx + 16, width); ++x) {
          const i = (y * width + x) * 4;
          for (let c = 0; c < 4; ++c) { a[c] += ours[i + c]; b[c] += theirs[i + c]; }
          ++count;
        }
      }
      blocks.push(Math.max(...a.map((v, c) => Math.abs(v - b[c]) / count)));
    }
  }
  blocks.sort((x, y) => x - y);
  return { mean, p99: blocks[Math.floor(blocks.length * 0.99) - 1] ?? 0, max: blocks[blocks.length - 1] ?? 0,
    within5: blocks.filter((v) => v <= 5).length / blocks.length };
}
