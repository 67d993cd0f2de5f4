// Compares jsx-driver eval with node on a fixed table of JavaScript expressions, one a line (lines starting
// with "#" are comments): string positions, toFixed, regular expressions with every method that takes them,
// maps and sets, the conversions, the global functions, dates and the methods that change their receiver.
// Each expression is its own script, evaluated by the driver and by node's vm.runInNewContext (in UTC); the
// results are compared as typed JSON, which tells undefined, NaN, the infinities and -0 apart. Where node
// throws, ours must fail too, and a TypeError or ReferenceError in node's words.
//
//   node node_table.mjs JSX_DRIVER TABLE
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import vm from "node:vm";

process.env.TZ = "UTC";
const [driver, table] = process.argv.slice(2);
const expressions = readFileSync(table, "utf8").split("\n").filter((l) => l.trim() && !l.startsWith("#"));
const dir = mkdtempSync(join(tmpdir(), "jsx-table-oracle-"));
const paths = expressions.map((expr, i) => {
  const path = join(dir, `t${i}.js`);
  writeFileSync(path, `${expr};\n`);
  return path;
});

// The driver's typed JSON (jsx_driver.cpp `typed`) of a node value.
function typed(v, depth = 0) {
  const mark = (what) => ({ $: what });
  if (depth > 64) return mark("deep");
  if (v === undefined) return mark("undefined");
  if (v === null || typeof v === "boolean" || typeof v === "string") return v;
  if (typeof v === "number") {
    if (Number.isNaN(v)) return mark("NaN");
    if (v === Infinity) return mark("Infinity");
    if (v === -Infinity) return mark("-Infinity");
    if (Object.is(v, -0)) return mark("-0");
    return v;
  }
  if (typeof v === "function") return mark("function");
  if (Array.isArray(v)) return Array.from(v, (item) => typed(item, depth + 1));
  const tag = Object.prototype.toString.call(v);
  if (tag === "[object Map]") return { $: "Map", entries: [...v].map(([k, x]) => [typed(k, depth + 1), typed(x, depth + 1)]) };
  if (tag === "[object Set]") return { $: "Set", values: [...v].map((x) => typed(x, depth + 1)) };
  if (tag === "[object Date]") return { $: "Date", time: typed(v.getTime(), depth + 1) };
  if (tag === "[object Error]") return { $: "Error", name: v.name, message: v.message };
  if (tag === "[object RegExp]") return { $: "RegExp", source: v.source, flags: v.flags };
  return { $: "object", entries: Object.keys(v).map((k) => [k, typed(v[k], depth + 1)]) };
}

const lines = execFileSync(driver, ["eval", "--typed", ...paths], { encoding: "utf8", maxBuffer: 1 << 26 }).split("\n");
let failures = 0, throwing = 0;
expressions.forEach((expr, i) => {
  const ours = lines[i] ?? "";
  let expected, same;
  try {
    expected = JSON.stringify(typed(vm.runInNewContext(expr, {})));
    same = ours === expected;
  } catch (e) {
    throwing++;
    // Errors made in the context are not this realm's: read their name and message as they are.
    const words = `${e?.name}: ${e?.message}`;
    expected = `error: ... ${words}`;
    same = ours.startsWith("error: ") && (!["TypeError", "ReferenceError"].includes(e?.name) || ours.endsWith(words));
  }
  if (!same) {
    failures++;
    console.log(`--- ${expr}\n  node: ${expected}\n  ours: ${ours}`);
  }
});
rmSync(dir, { recursive: true, force: true });
console.log(`${expressions.length} expressions (${throwing} where node throws), ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
