// Compares jsx-driver eval with node on a fixed table of JavaScript expressions, one a line (lines starting
// with "#" are comments): string positions, toFixed and regular expressions with every method that takes
// them. Each expression is its own script, evaluated by the driver and by node's vm.runInNewContext; the
// results are compared as JSON.
//
//   node node_table.mjs JSX_DRIVER TABLE
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import vm from "node:vm";

const [driver, table] = process.argv.slice(2);
const expressions = readFileSync(table, "utf8").split("\n").filter((l) => l.trim() && !l.startsWith("#"));
const dir = mkdtempSync(join(tmpdir(), "jsx-table-oracle-"));
const paths = expressions.map((expr, i) => {
  const path = join(dir, `t${i}.js`);
  writeFileSync(path, `${expr};\n`);
  return path;
});
// The evaluator's JSON leaves undefined items out of lists.
const json = (v) => JSON.stringify(v, (k, x) => (Array.isArray(x) ? x.filter((e) => e !== undefined) : x));
const lines = execFileSync(driver, ["eval", ...paths], { encoding: "utf8", maxBuffer: 1 << 26 }).split("\n");
let failures = 0;
expressions.forEach((expr, i) => {
  const expected = json(vm.runInNewContext(expr, {}));
  if (lines[i] !== expected) {
    failures++;
    console.log(`--- ${expr}\n  node: ${expected}\n  ours: ${lines[i]}`);
  }
});
rmSync(dir, { recursive: true, force: true });
console.log(`${expressions.length} expressions, ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
