// The peer of bench-mcp_validate: writes the validation corpus (the oracle's seeded corpus plus three
// large calls) to CORPUS, one line per call, and prints ajv's median nanoseconds per call for each group
// as JSON. Usage: node mcp_validate_ajv.mjs CATALOG_JSON CORPUS
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { corpus } from '../../tests/design-mcp/oracle/corpus.mjs';

const require = createRequire(import.meta.url);
const Ajv2020 = require('ajv/dist/2020').default;
const [catalogPath, corpusPath] = process.argv.slice(2);
const tools = JSON.parse(readFileSync(catalogPath, 'utf8'));

const styles = Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`--style-${i}`, `${i}px`]));
const large = {
  update_styles: { updates: Array.from({ length: 20 }, (_, i) => ({ node_ids: [`n${i}`, `n${i + 100}`], styles })) },
  write_html: { html: '<div>' + 'x'.repeat(1 << 20) + '</div>', mode: 'append' },
  batch_edit: { operations: Array.from({ length: 100 }, (_, i) => ({ tool: 'set_text', arguments: { node_id: `n${i}`, text: 'hi' } })) },
};
const groups = { corpus: corpus(tools) };
for (const [tool, args] of Object.entries(large)) groups[tool] = [JSON.stringify({ tool, arguments: args })];
writeFileSync(corpusPath, Object.entries(groups).map(([g, lines]) => lines.map((l) => `${g}\t${l}`).join('\n')).join('\n') + '\n');

const ajv = new Ajv2020({ strict: true, allowUnionTypes: true });
const validators = new Map(tools.map((t) => [t.name, ajv.compile(t.inputSchema)]));
const result = {};
for (const [group, lines] of Object.entries(groups)) {
  const calls = lines.map((l) => JSON.parse(l)).map(({ tool, arguments: a }) => [validators.get(tool), a]);
  const target = group === 'corpus' ? 20 : 200;
  const samples = [];
  for (let round = 0; round < target; round++) {
    const start = process.hrtime.bigint();
    let sink = 0;
    for (const [validate, a] of calls) sink += validate(a) ? 1 : 0;
    samples.push(Number(process.hrtime.bigint() - start) / calls.length);
    if (sink < 0) console.log(sink);
  }
  samples.sort((a, b) => a - b);
  result[group] = samples[samples.length >> 1];
}
console.log(JSON.stringify(result));
