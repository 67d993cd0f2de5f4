// A seeded corpus of tool-call arguments generated from the catalogue's input schemas: valid objects,
// then one mutation each (wrong type, bounds ±1 and ±0.5, missing required, extra members, enum case,
// whole floats written as 5.0, 2^64, multi-byte text, null). Each entry is one line of JSON text
// {"tool": …, "arguments": …}; floats such as 5.0 are kept as written, so both validators see the same text.

export function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TEXTS = ['', 'x', 'n12', 'héllo', '日本語', '😀 emoji', 'quote " and \\ backslash', 'line\nbreak', 'ÉÉÉ'];
const RAW = { whole: '@@WHOLE@@', big: '@@BIG@@' };

function pick(rng, list) { return list[Math.floor(rng() * list.length)]; }
function typeOf(schema) { return Array.isArray(schema.type) ? schema.type : [schema.type]; }

function text(rng, max) {
  if (max === undefined) return pick(rng, TEXTS);
  const n = Math.floor(rng() * (max + 1));
  const unit = pick(rng, ['a', 'é', '😀', '日']);
  return unit.repeat(n);
}

function number(rng, schema, integer) {
  const lo = schema.minimum ?? -50, hi = schema.maximum ?? (lo + 1000);
  if (integer) return Math.ceil(lo) + Math.floor(rng() * (Math.floor(hi) - Math.ceil(lo) + 1));
  return lo + rng() * (hi - lo);
}

export function valid(rng, schema, depth = 0) {
  if (schema.type === undefined) return {};
  const type = pick(rng, typeOf(schema));
  switch (type) {
    case 'string': return schema.enum ? pick(rng, schema.enum) : text(rng, schema.maxLength);
    case 'integer': return number(rng, schema, true);
    case 'number': return rng() < 0.3 ? number(rng, schema, true) : number(rng, schema, false);
    case 'boolean': return rng() < 0.5;
    case 'null': return null;
    case 'array': {
      const min = schema.minItems ?? 0, max = Math.min(schema.maxItems ?? min + 3, min + 3);
      const n = min + Math.floor(rng() * (max - min + 1));
      return Array.from({ length: n }, () => valid(rng, schema.items ?? {}, depth + 1));
    }
    case 'object': {
      const out = {};
      const required = new Set(schema.required ?? []);
      for (const [name, sub] of Object.entries(schema.properties ?? {})) {
        if (required.has(name) || rng() < 0.5) out[name] = valid(rng, sub, depth + 1);
      }
      if (schema.additionalProperties && typeof schema.additionalProperties === 'object') {
        const n = Math.floor(rng() * 3);
        for (let i = 0; i < n; i++) out[pick(rng, ['--color-a', 'state', 'href', 'data-x'])] = valid(rng, schema.additionalProperties, depth + 1);
      }
      if (!schema.properties && !schema.additionalProperties && rng() < 0.5) out.anything = [1, 'two'];
      return out;
    }
  }
  throw new Error('type ' + type);
}

// Every value present in `value` with the schema that governs it: [holder, key, schema, parentSchema].
function locations(value, schema, out = [], holder = null, key = null, parent = null) {
  out.push([holder, key, schema, parent]);
  if (Array.isArray(value) && schema.items) value.forEach((v, i) => locations(v, schema.items, out, value, i, schema));
  else if (value && typeof value === 'object' && !Array.isArray(value)) {
    for (const [k, v] of Object.entries(value)) {
      const sub = schema.properties?.[k] ?? (typeof schema.additionalProperties === 'object' ? schema.additionalProperties : null);
      if (sub) locations(v, sub, out, value, k, schema);
    }
  }
  return out;
}

const MUTATIONS = ['type', 'bound', 'length', 'items', 'required', 'extra', 'enum', 'whole', 'big', 'multibyte', 'null'];

function mutate(rng, args, schema) {
  const root = { args };
  const all = locations(args, schema, [], root, 'args', null);
  const kind = pick(rng, MUTATIONS);
  const [holder, key, sub] = pick(rng, all);
  const set = (v) => { holder[key] = v; };
  const current = holder[key];
  switch (kind) {
    case 'type': set(pick(rng, [1, 'text', true, null, [], {}, 1.5, -3])); break;
    case 'bound': {
      const candidates = [sub.minimum, sub.maximum].filter((b) => b !== undefined);
      const bound = candidates.length ? pick(rng, candidates) : pick(rng, [0, 1, -1]);
      set(bound + pick(rng, [-1, -0.5, 0, 0.5, 1]));
      break;
    }
    case 'length': {
      const n = (sub.maxLength ?? 5) + pick(rng, [-1, 0, 1]);
      set(pick(rng, ['a', 'é', '😀']).repeat(Math.max(0, n)));
      break;
    }
    case 'items': {
      if (Array.isArray(current)) {
        const target = (pick(rng, [sub.minItems, sub.maxItems].filter((b) => b !== undefined)) ?? 1) + pick(rng, [-1, 0, 1]);
        const items = [];
        for (let i = 0; i < Math.max(0, target); i++) items.push(current[i % Math.max(1, current.length)] ?? valid(rng, sub.items ?? {}));
        set(items);
      } else set([current]);
      break;
    }
    case 'required': {
      const objects = all.filter(([h, k, s]) => s.required?.length && h[k] && typeof h[k] === 'object' && !Array.isArray(h[k]));
      if (objects.length) { const [h, k, s] = pick(rng, objects); delete h[k][pick(rng, s.required)]; }
      break;
    }
    case 'extra': {
      const objects = all.filter(([h, k]) => h[k] && typeof h[k] === 'object' && !Array.isArray(h[k]));
      const [h, k] = pick(rng, objects);
      h[k][pick(rng, ['extra', 'Node_id', 'if_revisions'])] = pick(rng, [1, 'x', null]);
      break;
    }
    case 'enum': if (typeof current === 'string' && current.length) set(current[0].toUpperCase() + current.slice(1)); else set('Append'); break;
    case 'whole': set(RAW.whole); break;
    case 'big': set(RAW.big); break;
    case 'multibyte': set(pick(rng, ['é', '日本', '😀😀', 'a\u0301'])); break;
    case 'null': set(null); break;
  }
  return root.args;
}

function line(tool, args) {
  return JSON.stringify({ tool, arguments: args })
    .replaceAll(JSON.stringify(RAW.whole), '5.0')
    .replaceAll(JSON.stringify(RAW.big), '18446744073709551616');
}

export function corpus(tools, { seed = 20251125, valids = 12, mutations = 48 } = {}) {
  const rng = mulberry32(seed);
  const lines = [];
  for (const tool of tools) {
    for (let i = 0; i < valids; i++) lines.push(line(tool.name, valid(rng, tool.inputSchema)));
    for (let i = 0; i < mutations; i++) lines.push(line(tool.name, mutate(rng, valid(rng, tool.inputSchema), tool.inputSchema)));
  }
  return lines;
}
