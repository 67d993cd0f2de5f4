// Extracts the Paper Shaders package into the build tree: the GLSL sources, the noise picture, the
// licence texts and paper/catalog.json (shaders, parameters, controls, presets and uniform rules), plus
// a C++ file embedding them. Reads node_modules only; writes a file only when its bytes change.
//
//   node extract.mjs OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as acorn from 'acorn';
import { cppArray, writeIfChanged } from '../embedded_data.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const corePkg = path.join(root, 'node_modules/@paper-design/shaders');
const reactPkg = path.join(root, 'node_modules/@paper-design/shaders-react');
const S = await import(pathToFileURL(path.join(corePkg, 'dist/index.js')).href);
const R = await import(pathToFileURL(path.join(reactPkg, 'dist/index.js')).href);
const version = JSON.parse(fs.readFileSync(path.join(corePkg, 'package.json'), 'utf8')).version;

// Our own part of the catalog: the order shaders are offered in, their display names and the sample
// picture an image shader shows in the picker.
const SHADERS = [
  ['mesh-gradient', 'Mesh Gradient'], ['simplex-noise', 'Simplex Noise'], ['neuro-noise', 'Neuro Noise'],
  ['perlin-noise', 'Perlin Noise'], ['dot-grid', 'Dot Grid'], ['dot-orbit', 'Dot Orbit'],
  ['smoke-ring', 'Smoke Ring'], ['metaballs', 'Metaballs'], ['voronoi', 'Voronoi'], ['waves', 'Waves'],
  ['warp', 'Warp'], ['god-rays', 'God Rays'], ['spiral', 'Spiral'], ['swirl', 'Swirl'],
  ['dithering', 'Dithering'], ['grain-gradient', 'Grain Gradient'], ['pulsing-border', 'Pulsing Border'],
  ['color-panels', 'Color Panels'], ['static-mesh-gradient', 'Static Mesh Gradient'],
  ['static-radial-gradient', 'Static Radial Gradient'], ['fluted-glass', 'Fluted Glass', 'photo'],
  ['image-dithering', 'Image Dithering', 'photo'], ['paper-texture', 'Paper Texture', 'photo'],
  ['water', 'Water', 'photo'], ['heatmap', 'Heatmap', 'diamond'], ['liquid-metal', 'Liquid Metal'],
  ['halftone-dots', 'Halftone Dots', 'photo'], ['halftone-cmyk', 'Halftone CMYK', 'photo'],
  ['gem-smoke', 'Gem Smoke'], ['lens-distortion', 'Lens Distortion', 'photo'],
];
// Parameters every shader takes through its mount, with the texts the package gives them nowhere.
const MOTION = {
  speed: 'Animation speed multiplier (0 stops the animation)',
  frame: 'Starting animation frame in milliseconds',
};
const MOUNT = {
  width: 'Inline CSS width style', height: 'Inline CSS height style',
  minPixelRatio: 'Lowest device pixel ratio the frame is rendered at',
  maxPixelCount: 'Most pixels a frame may have',
};
// The order sizing and mount parameters follow a shader's own ones.
const TAIL = ['scale', 'rotation', 'offsetX', 'offsetY', 'width', 'height', 'fit', 'worldWidth',
  'worldHeight', 'originX', 'originY', 'minPixelRatio', 'maxPixelCount'];
const SIZING = ['fit', 'scale', 'rotation', 'originX', 'originY', 'offsetX', 'offsetY', 'worldWidth', 'worldHeight'];

const camel = (id) => id.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
const pascal = (id) => camel(id).replace(/^./, (c) => c.toUpperCase());
const fail = (message) => { throw new Error(`extract.mjs: ${message}`); };

function docComment(dts, exportName) {
  const at = dts.indexOf(`export declare const ${exportName}`);
  const start = dts.lastIndexOf('/**', at);
  if (at < 0 || start < 0) fail(`no doc comment on ${exportName}`);
  return dts.slice(start + 3, dts.indexOf('*/', start)).split('\n').map((l) => l.replace(/^\s*\* ?/, ''));
}

// "- u_name (type): Description (0 to 1)" lines of the doc comment, by uniform name.
function uniformDocs(lines) {
  const docs = {};
  for (const line of lines) {
    const m = /^- (u_\w+) \(([^)]*)\): (.*)$/.exec(line.trim());
    if (!m || docs[m[1]]) continue;
    let text = m[3].trim(); let range;
    const r = /\s*\((-?\d*\.?\d+) to (-?\d*\.?\d+)\)$/.exec(text);
    if (r) { range = [Number(r[1]), Number(r[2])]; text = text.slice(0, r.index); }
    docs[m[1]] = { text, range };
  }
  return docs;
}

function interfaceMembers(dts, name) {
  const m = new RegExp(`export interface ${name} extends ([^{]*)\\{([^}]*)\\}`).exec(dts);
  if (!m) fail(`no interface ${name}`);
  const members = [...m[2].matchAll(/^\s*(\w+)\??:\s*([^;]+);/gm)].map((x) => [x[1], x[2].trim()]);
  return { bases: m[1].split(',').map((s) => s.trim()), members };
}

function evalNumber(node, where) {
  if (node.type === 'Literal' && typeof node.value === 'number') return node.value;
  if (node.type === 'BinaryExpression' && node.operator === '*') return evalNumber(node.left, where) * evalNumber(node.right, where);
  fail(`${where}: unsupported number expression`);
}

// The React component: its props (destructured names), mount props and the uniforms literal.
function reactComponent(id, src) {
  const ast = acorn.parse(src, { ecmaVersion: 'latest', sourceType: 'module' });
  let impl;
  (function walk(node) {
    if (!node || typeof node.type !== 'string' || impl) return;
    if ((node.type === 'FunctionExpression' || node.type === 'FunctionDeclaration') && node.id?.name === `${pascal(id)}Impl`) { impl = node; return; }
    for (const v of Object.values(node)) (Array.isArray(v) ? v : [v]).forEach((c) => c && typeof c === 'object' && walk(c));
  })(ast);
  if (!impl) fail(`${id}: no ${pascal(id)}Impl`);
  const props = new Map(); let maxPixelCount;
  for (const p of impl.params[0].properties) {
    if (p.type !== 'Property') continue;
    const local = p.value.type === 'AssignmentPattern' ? p.value.left.name : p.value.name;
    props.set(local, p.key.name);
    if (p.key.name === 'maxPixelCount' && p.value.type === 'AssignmentPattern') maxPixelCount = evalNumber(p.value.right, id);
  }
  let uniforms; let mipmaps = []; const locals = new Map(); const mounted = new Set();
  (function walk(node) {
    if (!node || typeof node.type !== 'string') return;
    if (node.type === 'VariableDeclarator' && node.id.type === 'Identifier') locals.set(node.id.name, node.init);
    if (node.type === 'VariableDeclarator' && node.id.name === 'uniforms') {
      let init = node.init;
      if (init.type === 'CallExpression' && init.callee.name === 'useMemo') init = init.arguments[0].body;
      if (init.type !== 'ObjectExpression') fail(`${id}: uniforms is no object literal`);
      uniforms = init;
    }
    if (node.type === 'Property' && node.key?.name === 'mipmaps' && node.value.type === 'ArrayExpression') mipmaps = node.value.elements.map((e) => e.value);
    if (node.type === 'Property' && node.key?.name === 'maxPixelCount' && node.value.type === 'Identifier') mounted.add(node.value.name);
    for (const v of Object.values(node)) (Array.isArray(v) ? v : [v]).forEach((c) => c && typeof c === 'object' && walk(c));
  })(impl.body);
  if (!uniforms) fail(`${id}: no uniforms literal`);
  // A default of the prop counts only when the component hands the prop to its mount.
  if (!mounted.has('maxPixelCount')) maxPixelCount = undefined;
  return { src, props, maxPixelCount, mipmaps, uniforms, locals };
}

function rules(id, react, hasImage, processor) {
  const text = (node) => react.src.slice(node.start, node.end);
  const prop = (node) => (node.type === 'Identifier' && react.props.has(node.name) ? react.props.get(node.name) : undefined);
  // "...extra" of a local "const extra = condition && { u_name: … }" adds that object's uniforms.
  const properties = react.uniforms.properties.flatMap((p) => {
    if (p.type !== 'SpreadElement') return [p];
    let init = p.argument.type === 'Identifier' ? react.locals.get(p.argument.name) : undefined;
    if (init?.type === 'LogicalExpression' && init.operator === '&&') init = init.right;
    if (init?.type !== 'ObjectExpression') fail(`${id}: unsupported spread in uniforms: ${text(p)}`);
    return init.properties;
  });
  return properties.map((p) => {
    const uniform = p.key.name ?? p.key.value;
    let e = p.value;
    // "p ?? defaultPreset.params.p" falls back to the default preset, as every lookup of a fill does.
    if (e.type === 'LogicalExpression' && e.operator === '??' && prop(e.left) && text(e.right) === `defaultPreset.params.${prop(e.left)}`) e = e.left;
    let rule;
    if (e.type === 'CallExpression' && e.callee.name === 'getShaderColorFromString' && prop(e.arguments[0])) rule = { kind: 'color', param: prop(e.arguments[0]) };
    else if (e.type === 'CallExpression' && e.callee.type === 'MemberExpression' && e.callee.property.name === 'map' && e.arguments[0]?.name === 'getShaderColorFromString' && prop(e.callee.object)) rule = { kind: 'colors', param: prop(e.callee.object) };
    else if (e.type === 'MemberExpression' && !e.computed && e.property.name === 'length' && prop(e.object)) rule = { kind: 'count', param: prop(e.object) };
    else if (e.type === 'MemberExpression' && e.computed && prop(e.property) && S[e.object.name]) {
      const table = {};
      for (const k of Object.keys(S[e.object.name]).sort()) table[k] = S[e.object.name][k];
      rule = { kind: 'enum', param: prop(e.property), table, tableName: e.object.name };
    } else if (e.type === 'CallExpression' && e.callee.name === 'Boolean' && prop(e.arguments[0])) rule = { kind: 'present', param: prop(e.arguments[0]) };
    else if (e.type === 'CallExpression' && e.callee.name === 'getShaderNoiseTexture' && e.arguments.length === 0) rule = { kind: 'noise' };
    else if (e.type === 'Identifier' && hasImage && (prop(e) === 'image' || !react.props.has(e.name))) rule = { kind: 'image', param: 'image' };
    else if (prop(e)) rule = { kind: 'value', param: prop(e) };
    else fail(`${id}: uniform ${uniform} is given by an unsupported expression: ${text(e)}`);
    const out = { uniform, kind: rule.kind };
    if (rule.param) out.param = rule.param;
    if (rule.table) out.table = rule.table;
    if (rule.kind === 'image' && processor) out.processed = true;
    Object.defineProperty(out, 'tableName', { value: rule.tableName, enumerable: false });
    return out;
  });
}

function shader([id, name, sample]) {
  const c = camel(id);
  const dts = fs.readFileSync(path.join(corePkg, `dist/shaders/${id}.d.ts`), 'utf8');
  const fragment = S[`${c}FragmentShader`];
  if (typeof fragment !== 'string') fail(`${id}: no ${c}FragmentShader`);
  const doc = docComment(dts, `${c}FragmentShader`);
  while (doc.length && doc[0].trim() === '') doc.shift();
  const description = doc.slice(0, doc.findIndex((l) => l.trim() === '' || /^Fragment shader uniforms/.test(l))).join(' ').replace(/\s+/g, ' ').trim();
  const docs = uniformDocs(doc);
  const meta = S[`${c}Meta`];
  const processor = typeof S[`toProcessed${pascal(id)}`] === 'function' ? id : undefined;
  const react = reactComponent(id, fs.readFileSync(path.join(reactPkg, `dist/shaders/${id}.js`), 'utf8'));
  const iface = interfaceMembers(dts, `${pascal(id)}Params`);
  const hasImage = iface.members.some(([n]) => n === 'image');
  const uniformRules = rules(id, react, hasImage, processor);
  const ruleOf = (param) => uniformRules.find((r) => r.param === param && r.kind !== 'count' && r.kind !== 'present');
  const presets = R[`${c}Presets`];
  if (!Array.isArray(presets) || presets[0]?.name !== 'Default') fail(`${id}: no ${c}Presets led by Default`);
  const objectSized = presets[0].params.fit !== 'none';

  const param = (pname, type, fallback) => {
    const rule = ruleOf(pname); const d = rule && docs[rule.uniform];
    const out = { name: pname, type: 'number', description: d?.text ?? fallback ?? '', isColor: false };
    if (/^'/.test(type)) {
      out.type = 'enum';
      out.options = type.split('|').map((s) => s.trim().replace(/'/g, ''));
      if (pname === 'fit' && objectSized) out.options = out.options.filter((o) => o !== 'none');
    } else if (/^[A-Z]\w*$/.test(type) && type !== 'HTMLImageElement') {
      if (rule?.kind !== 'enum') fail(`${id}: ${pname} of type ${type} has no table`);
      out.type = 'enum'; out.options = Object.keys(S[rule.tableName]);
    } else out.type = type.replace(/\s*\|\s*undefined$/, '');
    out.isColor = out.type === 'string' || out.type === 'string[]';
    if (d?.range && out.type === 'number') [out.min, out.max] = d.range;
    return out;
  };
  const params = iface.members.map(([n, t]) => param(n, t));
  const own = params.slice();
  const motion = iface.bases.includes('ShaderMotionParams');
  if (motion) for (const m of ['speed', 'frame']) params.push(param(m, 'number', MOTION[m]));
  const sizing = interfaceMembers(fs.readFileSync(path.join(corePkg, 'dist/shader-sizing.d.ts'), 'utf8').replace('export interface ShaderSizingParams {', 'export interface ShaderSizingParams extends Base {'), 'ShaderSizingParams').members;
  for (const n of TAIL) {
    if (MOUNT[n]) params.push({ name: n, type: n === 'width' || n === 'height' ? 'number | string' : 'number', description: MOUNT[n], isColor: false });
    else if (iface.bases.includes('ShaderSizingParams')) params.push(param(n, sizing.find(([m]) => m === n)[1]));
  }

  const controls = [];
  const numberControl = (p) => ({ kind: 'number', name: p.name, min: p.min, max: p.max, step: p.max - p.min > 10 ? 1 : 0.01 });
  if (hasImage) controls.push({ kind: 'image', name: 'image', folder: 'Image' });
  for (const p of own) {
    if (p.name === 'image' || p.type === 'string[]') continue;
    if (p.type === 'number') { if (p.min !== undefined) controls.push(numberControl(p)); }
    else if (p.type === 'string') controls.push({ kind: 'color', name: p.name });
    else if (p.type === 'enum') controls.push({ kind: 'enum', name: p.name, options: p.options });
    else if (p.type === 'boolean') controls.push({ kind: 'boolean', name: p.name });
  }
  if (motion) controls.push({ kind: 'number', name: 'speed', min: 0, max: 2, step: 0.01 });
  for (const n of ['scale', 'rotation', 'offsetX', 'offsetY']) {
    const p = params.find((q) => q.name === n);
    if (p?.min !== undefined) controls.push(numberControl(p));
  }
  controls.forEach((ctl, i) => { ctl.order = i; });

  const out = { id, component: pascal(id), name, description };
  if (meta?.maxColorCount !== undefined) out.maxColorCount = meta.maxColorCount;
  out.mipmaps = react.mipmaps;
  if (react.maxPixelCount !== undefined) out.maxPixelCount = react.maxPixelCount;
  if (processor) out.processor = processor;
  if (sample) out.sample = sample;
  out.params = params;
  out.controls = controls;
  out.presets = presets.map((p) => ({ name: p.name, params: p.params }));
  out.uniforms = uniformRules;
  if (!R[out.component]) fail(`${id}: no component ${out.component}`);
  return { catalog: out, fragment };
}

function defaultMaxPixelCount() {
  const src = fs.readFileSync(path.join(corePkg, 'dist/shader-mount.js'), 'utf8');
  const ast = acorn.parse(src, { ecmaVersion: 'latest', sourceType: 'module' });
  const decl = ast.body.flatMap((s) => (s.type === 'VariableDeclaration' ? s.declarations : [])).find((d) => d.id.name === 'DEFAULT_MAX_PIXEL_COUNT');
  if (!decl) fail('no DEFAULT_MAX_PIXEL_COUNT');
  return evalNumber(decl.init, 'DEFAULT_MAX_PIXEL_COUNT');
}

function noisePng() {
  const src = fs.readFileSync(path.join(corePkg, 'dist/get-shader-noise-texture.js'), 'utf8');
  const m = /"data:image\/png;base64,([A-Za-z0-9+/=]+)"/.exec(src);
  if (!m) fail('no noise data URL');
  return Buffer.from(m[1], 'base64');
}

const out = process.argv[2] ?? fail('usage: extract.mjs OUT_DIR');
const entries = SHADERS.map(shader);
const catalog = {
  version,
  defaultMaxPixelCount: defaultMaxPixelCount(),
  objectSizing: Object.fromEntries(SIZING.map((k) => [k, S.defaultObjectSizing[k]])),
  patternSizing: Object.fromEntries(SIZING.map((k) => [k, S.defaultPatternSizing[k]])),
  fit: S.ShaderFitOptions,
  shaders: entries.map((e) => e.catalog),
};
const catalogText = JSON.stringify(catalog, null, 2) + '\n';
const vertex = (await import(pathToFileURL(path.join(corePkg, 'dist/vertex-shader.js')).href)).vertexShaderSource;
const noise = noisePng();

writeIfChanged(path.join(out, 'paper/catalog.json'), catalogText);
writeIfChanged(path.join(out, 'paper/vertex.glsl'), vertex);
entries.forEach((e) => writeIfChanged(path.join(out, `paper/fragments/${e.catalog.id}.glsl`), e.fragment));
writeIfChanged(path.join(out, 'paper/noise.png'), noise);
writeIfChanged(path.join(out, 'paper/LICENSE'), fs.readFileSync(path.join(corePkg, 'LICENSE')));
writeIfChanged(path.join(out, 'paper/NOTICE'), fs.readFileSync(path.join(corePkg, 'NOTICE')));

let cpp = '// Generated by scripts/shaders/extract.mjs from @paper-design/shaders ' + version + '.\n';
cpp += '#include "shaders/embedded.h"\n\nnamespace shaders::embedded {\nnamespace {\n';
cpp += cppArray('CATALOG', catalogText) + cppArray('VERTEX', vertex) + cppArray('NOISE', noise);
entries.forEach((e, i) => { cpp += cppArray(`FRAGMENT_${i}`, e.fragment); });
cpp += 'const Source FRAGMENTS[] = {\n';
entries.forEach((e, i) => {
  cpp += `  {"${e.catalog.id}", {reinterpret_cast<const char*>(FRAGMENT_${i}), ${Buffer.byteLength(e.fragment)}}},\n`;
});
cpp += '};\n}  // namespace\n\n';
cpp += `std::string_view catalog_text() { return {reinterpret_cast<const char*>(CATALOG), ${Buffer.byteLength(catalogText)}}; }\n`;
cpp += `std::string_view vertex_source() { return {reinterpret_cast<const char*>(VERTEX), ${Buffer.byteLength(vertex)}}; }\n`;
cpp += 'std::span<const Source> fragment_sources() { return FRAGMENTS; }\n';
cpp += `std::span<const unsigned char> noise_png() { return {NOISE, ${noise.length}}; }\n`;
cpp += '\n}  // namespace shaders::embedded\n';
writeIfChanged(path.join(out, 'embedded.cpp'), cpp);
