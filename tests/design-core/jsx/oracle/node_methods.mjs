// Compares jsx-driver eval with node on seeded calls of the methods and statics where the evaluator follows
// ECMAScript: map, filter, reduce, find, some, every, join, slice, split, indexOf, includes, padding,
// trimming, replace, casing ("ß", "İ"), Math, Object.keys/entries/fromEntries and JSON.stringify, over ASCII
// and non-ASCII texts and mixed arrays. The departures are never generated: Math.random (0.5),
// Array.from of a zero length (the object's entries), sorts whose comparator is inconsistent over mixed
// kinds, and positions in texts outside the Basic Multilingual Plane (scalar values, not UTF-16 units).
//
//   node node_methods.mjs JSX_DRIVER [COUNT] [SEED]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import vm from "node:vm";

const [driver, countText = "1000", seedText = "3"] = process.argv.slice(2);
let seed = Number(seedText) >>> 0;
const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
const pick = (list) => list[Math.floor(random() * list.length)];

const texts = ["'abc'", "'a,b,,c'", "'  pad me  '", "'héllo wörld'", "'straße'", "'İstanbul'", "'ÀÉÎ'", "''",
  "'x-y-z'", "'aaa'", "'Ünïcödé ß'", "'\\u00a0 nb \\t'"];
const numbers = ["0", "1", "-1", "2", "3.5", "-2.25", "10", "1e3", "0.5"];
const arrays = ["[1, 2, 3]", "[3, 1, 2]", "['a', 'b']", "[]", "[1, 'x', null, true]", "[0, -0, 2]",
  "[{a: 1}, {a: 2}]", "[[1, 2], [3]]", "['héllo', 'ß']"];
const small = () => pick(["0", "1", "2", "-1", "-2", "5", "undefined"]);

const generators = [
  () => `${pick(texts)}.${pick(["toUpperCase", "toLowerCase", "trim", "trimStart", "trimEnd"])}()`,
  () => `${pick(texts)}.split(${pick(["','", "''", "'a'", "' '", "'-'", ""])})`,
  () => `${pick(texts)}.slice(${small()}, ${small()})`,
  () => `${pick(texts)}.substring(${pick(["0", "1", "2", "-2", "5"])}, ${pick(["2", "4", "9", "-1", "undefined"])})`,
  () => `[${pick(texts)}.at(${small()}), ${pick(texts)}.charAt(${small()})]`,
  () => `${pick(texts)}.${pick(["padStart", "padEnd"])}(${int(0, 14)}, ${pick(["'*'", "'ab'", "undefined", "'é'"])})`,
  () => `${pick(texts)}.${pick(["replace", "replaceAll"])}(${pick(["'a'", "'l'", "','", "'ß'", "'zz'"])}, ${pick(["'-'", "''", "'[$]'".replace("$", ""), "'É'"])})`,
  () => `${pick(texts)}.${pick(["indexOf", "includes", "startsWith", "endsWith"])}(${pick(["'a'", "'l'", "'é'", "''", "'abc'", "'  '"])})`,
  () => `${pick(texts)}.repeat(${int(0, 3)})`,
  () => `${pick(texts)}.concat(${pick(numbers)}, ${pick(texts)})`,
  () => `${pick(arrays)}.map((x, i) => [x, i])`,
  () => `${pick(arrays)}.filter((x, i) => i % 2 === 0)`,
  () => `${pick(arrays)}.reduce((a, x) => a + String(x), ${pick(["''", "'>'"])})`,
  () => `[${pick(arrays)}.find((x) => x === 2), ${pick(arrays)}.findIndex((x) => x === 'b')]`,
  () => `[${pick(arrays)}.some((x) => !x), ${pick(arrays)}.every((x) => x !== null)]`,
  () => `${pick(arrays)}.join(${pick(["", "'-'", "' '", "''"])})`,
  () => `${pick(arrays)}.slice(${small()}, ${small()})`,
  () => `[${pick(arrays)}.indexOf(${pick(["1", "'a'", "null", "2", "-0"])}), ${pick(arrays)}.includes(${pick(["1", "'x'", "true"])})]`,
  () => `${pick(["[3, 1, 2]", "['b', 'a', 'c']", "[10, 9, 1, 9]", "['ß', 'a', 'é']"])}.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))`,
  () => `[${pick(arrays)}.concat(${pick(arrays)}), ${pick(arrays)}.toReversed(), ${pick(arrays)}.at(${small()})]`,
  () => `(${pick(["0", "1", "-1", "10", "1e3", "1.2345", "3.14159", "-0.3", "123.456", "2.5", "-2.5", "0.125", "9870.125", "8.345"])}).toFixed(${int(0, 4)})`,
  () => `[Math.${pick(["max", "min"])}(${pick(numbers)}, ${pick(numbers)}, ${pick(numbers)}), Math.${pick(["abs", "ceil", "floor", "round", "sqrt"])}(${pick(numbers)}), Math.pow(${pick(numbers)}, ${int(0, 3)})]`,
  () => `[Object.keys(${pick(["{a: 1, b: 2}", "[5, 6]", "{}"])}), Object.entries({k: ${pick(numbers)}, j: ${pick(texts)}})]`,
  () => `Object.fromEntries([['a', ${pick(numbers)}], ['b', ${pick(texts)}]])`,
  () => `JSON.stringify({list: ${pick(arrays)}, text: ${pick(texts)}, n: ${pick(numbers)}})`,
  () => `Array.from({length: ${int(1, 4)}}, (x, i) => i * ${int(1, 3)})`,
];

const dir = mkdtempSync(join(tmpdir(), "jsx-methods-oracle-"));
const cases = [];
for (let i = 0; i < Number(countText); i++) {
  const expr = pick(generators)();
  const path = join(dir, `m${i}.js`);
  writeFileSync(path, `${expr};\n`);
  cases.push({ path, expr });
}
const json = (v) => JSON.stringify(v);
const lines = execFileSync(driver, ["eval", ...cases.map((c) => c.path)], { encoding: "utf8", maxBuffer: 1 << 26 })
  .split("\n");
let failures = 0;
cases.forEach(({ expr }, i) => {
  const expected = json(vm.runInNewContext(expr, {}));
  if (lines[i] !== expected && ++failures <= 15) console.log(`--- ${expr}\n  node: ${expected}\n  ours: ${lines[i]}`);
});
rmSync(dir, { recursive: true, force: true });
console.log(`${cases.length} calls, ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
