// Tailwind CSS v4's default theme, as its published browser build carries it: the declarations of its
// "@theme default { … }" block, in order, as one JSON array of [name, value] pairs.
// Usage: node tailwind_theme.mjs
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';

const require = createRequire(import.meta.url);
const folder = dirname(require.resolve('@tailwindcss/browser/package.json'));
const build = readFileSync(join(folder, 'dist', 'index.global.js'), 'utf8');
const start = build.indexOf('@theme default {');
if (start < 0) throw new Error('no "@theme default {" block in the browser build');
let depth = 0;
let end = start;
for (; end < build.length; end += 1) {
  if (build[end] === '{') depth += 1;
  if (build[end] === '}' && --depth === 0) break;
}
const body = build.slice(build.indexOf('{', start) + 1, end);
const pairs = [];
for (const declaration of body.split(';')) {
  const colon = declaration.indexOf(':');
  if (colon < 0) continue;
  const name = declaration.slice(0, colon).trim();
  if (!name.startsWith('--')) continue;
  pairs.push([name, declaration.slice(colon + 1).replace(/\s+/g, ' ').trim()]);
}
process.stdout.write(JSON.stringify(pairs));
