// Oracle: the catalogue's compiled schemas give the same verdicts as ajv (JSON Schema 2020-12, strict
// mode) on a seeded corpus, and the validator passes the draft-7 test-suite files for its keywords.
// Usage: node catalog_ajv.mjs MCP_CATALOG [SUITE_DIR]
import { spawnSync } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { corpus } from './corpus.mjs';

const require = createRequire(import.meta.url);
const Ajv2020 = require('ajv/dist/2020').default;
const [catalog, suiteDir = '/usr/share/json-schema-test-suite/tests/draft7'] = process.argv.slice(2);

function run(mode, input) {
  const r = spawnSync(catalog, [mode], { input, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (r.status !== 0) throw new Error(`${mode} failed: ${r.stderr}`);
  return r.stdout.split('\n').slice(0, -1);
}

let failures = 0;
const fail = (msg) => { failures++; if (failures <= 20) console.error(msg); };

const tools = JSON.parse(run('list', '')[0]);
const ajv = new Ajv2020({ strict: true, allowUnionTypes: true, allErrors: false });
const validators = new Map(tools.map((t) => [t.name, ajv.compile(t.inputSchema)]));
if (tools.length !== 59) fail(`expected 59 tools, got ${tools.length}`);

const lines = corpus(tools);
const verdicts = run('validate', lines.join('\n') + '\n');
let invalid = 0;
lines.forEach((text, i) => {
  const { tool, arguments: args } = JSON.parse(text);
  const ok = validators.get(tool)(args);
  invalid += !ok;
  const ours = verdicts[i];
  if ((ours === 'ok') !== ok) fail(`${text}\n  ajv: ${ok ? 'valid' : JSON.stringify(validators.get(tool).errors[0])}\n  ours: ${ours}`);
  else if (!ok && !ours.startsWith(tool + ': ')) fail(`${text}: message does not start with the tool's name: ${ours}`);
});
console.log(`corpus: ${lines.length} arguments (${invalid} invalid), verdicts compared with ajv`);

// The draft-7 files of the JSON Schema test suite for the catalogue's keywords. Groups whose schemas
// use keywords outside the catalogue's set (or draft-7 array "items") do not compile and are skipped.
const files = ['type', 'enum', 'minimum', 'maximum', 'maxLength', 'minItems', 'maxItems', 'items', 'required',
  'properties', 'additionalProperties'];
if (!existsSync(suiteDir)) {
  fail(`no test suite at ${suiteDir}`);
} else {
  const cases = [];
  for (const file of files) {
    for (const group of JSON.parse(readFileSync(`${suiteDir}/${file}.json`, 'utf8'))) {
      for (const test of group.tests) cases.push({ file, group: group.description, test, schema: group.schema });
    }
  }
  const out = run('schema', cases.map((c) => JSON.stringify({ schema: c.schema, instance: c.test.data })).join('\n') + '\n');
  let passed = 0, skipped = 0;
  cases.forEach((c, i) => {
    const ours = out[i];
    if (ours.startsWith('compile: ')) {
      if (/unsupported keyword|"items" must be a schema/.test(ours)) { skipped++; return; }
      fail(`${c.file} / ${c.group}: ${ours}`);
      return;
    }
    if ((ours === 'ok') !== c.test.valid) fail(`${c.file} / ${c.group} / ${c.test.description}: ${ours}`);
    else passed++;
  });
  console.log(`test suite: ${passed} passed, ${skipped} skipped (keywords outside the catalogue's set)`);
}
if (failures) { console.error(`${failures} disagreements`); process.exit(1); }
