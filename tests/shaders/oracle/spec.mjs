// Oracle: shader colours and uniform values against the Paper Shaders packages.
//   node spec.mjs SHADER_DRIVER colors    50,000 seeded colour texts through getShaderColorFromString
//   node spec.mjs SHADER_DRIVER uniforms  seeded fills through the React components' uniforms
import { execFileSync } from 'node:child_process';
import { loadRecorded } from './paper_react.mjs';

const [driver, mode] = process.argv.slice(2);
const { S, mount } = await loadRecorded();
console.error = () => {};  // the package reports unreadable colours on the console
console.warn = () => {};

// A small deterministic generator (mulberry32).
let seed = 0x5eed;
const random = () => {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const int = (n) => Math.floor(random() * n);
const runDriver = (command, lines) => execFileSync(driver, [command], { input: lines.join('\n') + '\n', maxBuffer: 1 << 28 })
  .toString('utf8').trimEnd().split('\n').map((l) => JSON.parse(l));
const failures = [];

function colourText() {
  const space = () => (int(40) === 0 ? pick(['\u0085', '\ufeff']) : pick(['', '', '', ' ', '  ', '\t', '\u00a0', '\u3000', '\u2003']));
  const digits = () => String(int(10) === 0 ? int(100000) : int(300));
  const alpha = () => pick(['0.5', '.5', '1.', '1', '0', '2', '0.25', '50%', '1.2.3', '.', '-1', '0.123456789']);
  const arg = (percent) => (int(12) === 0 ? pick(['-5', '1.5', '10%', '', 'x']) : digits() + (percent ? '%' : ''));
  const func = (name, percent) => {
    const args = [arg(false), arg(percent), arg(percent)];
    if (int(2)) args.push(alpha());
    const sep = () => space() + ',' + space();
    const prefix = int(8) === 0 ? name.toUpperCase() : name;
    return prefix + (int(4) === 0 ? ' ' : '') + '(' + space() + args.join(sep()) + space() + ')';
  };
  let text;
  switch (int(6)) {
    case 0: case 1: {
      const hex = '0123456789abcdefABCDEF';
      text = '#' + Array.from({ length: int(10) }, () => (int(30) === 0 ? 'g' : pick(hex))).join('');
      break;
    }
    case 2: text = func(pick(['rgb', 'rgba']), false); break;
    case 3: text = func(pick(['hsl', 'hsla']), true); break;
    case 4: text = pick(['red', 'transparent', '', 'rgb', 'hsl(', 'hsl()', 'currentColor', 'color(srgb 1 0 0)']); break;
    default: text = func(pick(['rgb', 'hsl']), int(2) === 0);
  }
  if (int(10) === 0) text = space() + text + space();
  return text;
}

// Texts where the package and our reader part ways on purpose (each is a case of the unit tests).
function departure(text) {
  if (text !== text.trim() || /^[\s\u0085]|[\s\u0085]$/.test(text)) return 'white space around the text';
  if (/[\u0085\ufeff]/.test(text)) return 'U+0085 or U+FEFF inside the parentheses';
  const m = /,\s*([0-9.]+)\s*\)$/.exec(text);
  if (m && /^(rgb|hsl)/.test(text) && !/^(\d+\.?\d*|\.\d+)$/.test(m[1])) return 'an alpha a float reader reads only in part';
  return null;
}

if (mode === 'colors') {
  const texts = Array.from({ length: 50000 }, colourText);
  const ours = runDriver('colors', texts);
  const skipped = {};
  texts.forEach((text, i) => {
    const why = departure(text);
    if (why) { skipped[why] = (skipped[why] ?? 0) + 1; return; }
    const theirs = S.getShaderColorFromString(text);
    if (ours[i].some((v, c) => !(Math.abs(v - theirs[c]) <= 1e-6))) failures.push(`${JSON.stringify(text)}: ${ours[i]} vs ${theirs}`);
  });
  console.log(`colours: ${texts.length} texts, departures ${JSON.stringify(skipped)}`);
} else if (mode === 'uniforms') {
  const catalog = JSON.parse(execFileSync(driver, ['catalog']).toString('utf8'));
  const cleanColours = ['#fff', '#e0eaff', '#12345678', '#abc', 'rgb(1, 2, 3)', 'rgba(10,20,30,0.5)', 'hsl(120, 50%, 50%)', 'hsla(300,20%,70%,0.75)', 'red'];
  const specs = [];
  for (let n = 0; n < 3000; ++n) {
    const shader = pick(catalog.shaders);
    const attrs = [['data-shader', shader.id]];
    for (const [name, value] of Object.entries(shader.presets[0].params)) {
      if (int(3) === 0) continue;
      const def = shader.params.find((p) => p.name === name);
      let text;
      if (typeof value === 'boolean') text = pick(['', 'true', 'false']);
      else if (typeof value === 'number') {
        const lo = def?.min ?? -10, hi = def?.max ?? 10;
        text = String(lo - (hi - lo) * 0.25 + random() * (hi - lo) * 1.5);
      } else if (Array.isArray(value)) {
        const list = Array.from({ length: int(13) }, () => pick(cleanColours));
        text = int(2) ? JSON.stringify(list) : list.join(', ');
      } else if (def?.options) text = int(8) === 0 ? 'unknown' : pick(def.options);
      else text = pick(cleanColours);
      attrs.push(['data-' + name.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase()), text]);
    }
    if (shader.params.some((p) => p.name === 'image') && int(2)) attrs.push(['data-image', `https://example.com/${n}.png`]);
    specs.push({ shader, attrs });
  }
  const answers = runDriver('specs', specs.map((s) => JSON.stringify(s.attrs)));
  let compared = 0;
  specs.forEach(({ shader }, i) => {
    const answer = answers[i];
    const props = mount(shader.component, answer.spec.params).uniforms;
    const colours = answer.spec.params.colors;
    for (const rule of shader.uniforms) {
      const ours = answer.uniforms[rule.uniform];
      const theirs = props[rule.uniform];
      const where = `${shader.id} ${JSON.stringify(answer.spec.params)}: ${rule.uniform}`;
      // Listed differences: we cut colour lists to maxColorCount; unknown enum texts fall back to the
      // default preset here; samplers are compared by kind.
      if ((rule.kind === 'colors' || rule.kind === 'count') && colours && shader.maxColorCount !== undefined && colours.length > shader.maxColorCount) continue;
      if (rule.kind === 'enum' && theirs === undefined) continue;
      // A side margin the fill leaves out follows "margin" in the component, the default preset here.
      if (/^margin[A-Z]/.test(rule.param ?? '') && !(rule.param in answer.spec.params) && 'margin' in answer.spec.params) continue;
      if (rule.kind === 'image') { if (typeof theirs !== 'string' || typeof ours?.image !== 'string') failures.push(where); continue; }
      if (rule.kind === 'noise') { if (!ours?.noise) failures.push(where); continue; }
      const flat = (v) => (Array.isArray(v) ? v.flat(2) : [v]);
      const a = flat(ours), b = flat(theirs);
      const close = a.length === b.length && a.every((v, k) => (typeof v === 'boolean' ? v === b[k]
        : rule.kind === 'color' || rule.kind === 'colors' ? Math.abs(v - Math.fround(b[k])) <= 1e-7 : v === Math.fround(b[k])));
      if (!close) failures.push(`${where}: ${JSON.stringify(ours)} vs ${JSON.stringify(theirs)}`);
      ++compared;
    }
  });
  console.log(`uniforms: ${specs.length} seeded fills, ${compared} uniforms compared`);
} else {
  throw new Error('usage: spec.mjs SHADER_DRIVER colors|uniforms');
}
if (failures.length) {
  process.stderr.write(failures.slice(0, 30).join('\n') + `\n${failures.length} differences\n`);
  process.exit(1);
}
