// Oracle: the catalog the shader library reads, and its embedded sources, against the installed
// Paper Shaders packages. Usage: node catalog.mjs SHADER_DRIVER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { loadRecorded, root } from './paper_react.mjs';

const driver = process.argv[2];
const run = (...args) => execFileSync(driver, args, { maxBuffer: 1 << 26 });
const catalog = JSON.parse(run('catalog').toString('utf8'));
const { S, R, mount } = await loadRecorded();
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const camel = (id) => id.replace(/-([a-z])/g, (_, c) => c.toUpperCase());

const version = JSON.parse(fs.readFileSync(path.join(root, 'node_modules/@paper-design/shaders/package.json'))).version;
check(catalog.version === version, `version ${catalog.version}, package ${version}`);
check(catalog.shaders.length === 30, `${catalog.shaders.length} shaders`);

// The uniform a rule gives for `params` (the preset's values), as the package's components compute it.
function expected(shader, rule, params) {
  const v = params[rule.param];
  switch (rule.kind) {
    case 'value': return v;
    case 'color': return S.getShaderColorFromString(v);
    case 'colors': return v.slice(0, shader.maxColorCount ?? v.length).map(S.getShaderColorFromString);
    case 'count': return Math.min(v.length, shader.maxColorCount ?? v.length);
    case 'enum': return rule.table[v];
    case 'present': return Boolean(v);
    default: return undefined;  // samplers: compared by kind
  }
}

for (const shader of catalog.shaders) {
  const c = camel(shader.id);
  check(typeof R[shader.component] === 'object' || typeof R[shader.component] === 'function', `${shader.id}: component ${shader.component}`);
  const presets = R[`${c}Presets`];
  check(isDeepStrictEqual(shader.presets.map((p) => p.name), presets.map((p) => p.name)), `${shader.id}: preset names`);
  shader.presets.forEach((p, i) => {
    check(isDeepStrictEqual(p.params, presets[i].params), `${shader.id}/${p.name}: preset values`);
    check(isDeepStrictEqual(Object.keys(p.params), Object.keys(presets[i].params)), `${shader.id}/${p.name}: key order`);
  });
  check(shader.maxColorCount === S[`${c}Meta`]?.maxColorCount, `${shader.id}: maxColorCount`);
  const processor = typeof S[`toProcessed${shader.component}`] === 'function';
  check((shader.processor === shader.id) === processor && (processor || shader.processor === undefined), `${shader.id}: processor`);
  check(run('source', shader.id).equals(Buffer.from(S[`${c}FragmentShader`], 'utf8')), `${shader.id}: fragment source bytes`);

  for (const preset of shader.presets) {
    const props = mount(shader.component, preset.params);
    const where = `${shader.id}/${preset.name}`;
    check(props.fragmentShader === S[`${c}FragmentShader`], `${where}: fragment shader`);
    check(isDeepStrictEqual(props.mipmaps ?? [], shader.mipmaps), `${where}: mipmaps ${JSON.stringify(props.mipmaps)}`);
    check(props.maxPixelCount === shader.maxPixelCount, `${where}: maxPixelCount ${props.maxPixelCount}`);
    const merged = { ...shader.presets[0].params, ...preset.params };
    const names = shader.uniforms.map((r) => r.uniform);
    const recorded = Object.keys(props.uniforms);
    // Without a window the package leaves its noise texture out of some uniform lists.
    const noise = shader.uniforms.filter((r) => r.kind === 'noise').map((r) => r.uniform);
    check(isDeepStrictEqual(recorded.filter((n) => !noise.includes(n)).sort(), names.filter((n) => !noise.includes(n)).sort()),
      `${where}: uniform names ${recorded} vs ${names}`);
    for (const rule of shader.uniforms) {
      const got = props.uniforms[rule.uniform];
      if (rule.kind === 'image') check(typeof got === 'string', `${where}: ${rule.uniform} is a picture`);
      else if (rule.kind === 'noise') check(got === undefined || typeof got === 'object', `${where}: ${rule.uniform} is the noise`);
      else check(isDeepStrictEqual(got, expected(shader, rule, merged)), `${where}: ${rule.uniform} ${JSON.stringify(got)} vs ${JSON.stringify(expected(shader, rule, merged))}`);
    }
  }
}

check(run('source', 'vertex').equals(Buffer.from((await import(path.join(root, 'node_modules/@paper-design/shaders/dist/vertex-shader.js'))).vertexShaderSource, 'utf8')), 'vertex source bytes');
const noiseModule = fs.readFileSync(path.join(root, 'node_modules/@paper-design/shaders/dist/get-shader-noise-texture.js'), 'utf8');
const noise = Buffer.from(/data:image\/png;base64,([A-Za-z0-9+/=]+)/.exec(noiseModule)[1], 'base64');
check(run('source', 'noise').equals(noise), 'noise picture bytes');

if (failures.length) {
  console.error(failures.slice(0, 40).join('\n'));
  console.error(`${failures.length} differences`);
  process.exit(1);
}
console.log(`catalog agrees with @paper-design/shaders ${version}: ${catalog.shaders.length} shaders, ${catalog.shaders.reduce((n, s) => n + s.presets.length, 0)} presets`);
