// Compares the evaluator's clsx and cva stand-ins (through jsx-driver eval) with the npm packages clsx and
// class-variance-authority in node, on seeded argument trees: texts with inner spaces, numbers, booleans,
// null, nested lists and condition objects; cva configurations with variants, defaults, compound variants,
// boolean and numeric keys, and `class` and `className` props. The listed departures are never generated:
// NaN (the stand-in keeps it) and texts with outer spaces (it trims them); cva called with null or empty
// props; compound conditions whose value type differs from the prop's (the stand-in compares texts).
//
//   node class_lists.mjs JSX_DRIVER [COUNT] [SEED]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

const require = createRequire(import.meta.url);
const { clsx } = require("clsx");
const { cva } = require("class-variance-authority");

const [driver, countText = "400", seedText = "5"] = process.argv.slice(2);
let seed = Number(seedText) >>> 0;
const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
const pick = (list) => list[Math.floor(random() * list.length)];
const words = ["p-2", "m-1", "flex", "text-sm", "bg-red-500", "a b", "x  y", "hover:p-4", "w-full", "é-1"];

function clsxArg(depth) {
  const options = [() => JSON.stringify(pick(words)), () => String(int(0, 3)), () => pick(["true", "false"]),
    () => "null", () => "undefined", () => '""'];
  if (depth < 3) options.push(
    () => `[${Array.from({ length: int(0, 3) }, () => clsxArg(depth + 1)).join(", ")}]`,
    () => `{${Array.from({ length: int(0, 3) }, () => `${JSON.stringify(pick(words))}: ${pick(["true", "false", "0", "1", "null", '"x"', '""'])}`).join(", ")}}`);
  return pick(options)();
}

function cvaCase() {
  const variants = {}, defaults = {}, props = {}, valueOf = {};
  for (let v = 0; v < int(1, 3); v++) {
    const name = `v${v}`;
    const kind = pick(["text", "bool", "num"]);
    const keys = kind === "bool" ? ["true", "false"] : kind === "num" ? ["1", "2"] : ["a", "b", "c"];
    variants[name] = Object.fromEntries(keys.map((k) => [k, random() < 0.2 ? [pick(words), pick(words)] : pick(words)]));
    const value = () => (kind === "bool" ? random() < 0.5 : kind === "num" ? int(1, 2) : pick(keys));
    if (random() < 0.5) defaults[name] = value();
    if (random() < 0.7) props[name] = value();
    valueOf[name] = value;
  }
  const compound = [];
  for (let c = 0; c < int(0, 2); c++) {
    const entry = {};
    for (const name of Object.keys(variants)) if (random() < 0.6) entry[name] = valueOf[name]();
    entry[pick(["class", "className"])] = pick(words);
    compound.push(entry);
  }
  if (random() < 0.3) props[pick(["class", "className"])] = pick(words);
  if (Object.keys(props).length === 0) props.v0 = valueOf.v0();
  const config = { variants, compoundVariants: compound };
  if (Object.keys(defaults).length) config.defaultVariants = defaults;
  return `cva(${JSON.stringify(pick(words))}, ${JSON.stringify(config)})(${JSON.stringify(props)})`;
}

const dir = mkdtempSync(join(tmpdir(), "jsx-class-oracle-"));
const cases = [];
for (let i = 0; i < Number(countText); i++) {
  const expr = i % 2 ? cvaCase() : `clsx(${Array.from({ length: int(0, 4) }, () => clsxArg(0)).join(", ")})`;
  const path = join(dir, `c${i}.js`);
  writeFileSync(path, `import clsx from "clsx";\nimport { cva } from "class-variance-authority";\n${expr};\n`);
  cases.push({ path, expr });
}
const lines = execFileSync(driver, ["eval", ...cases.map((c) => c.path)], { encoding: "utf8", maxBuffer: 1 << 26 })
  .split("\n");
let failures = 0;
cases.forEach(({ expr }, i) => {
  const expected = JSON.stringify(new Function("clsx", "cva", `return ${expr}`)(clsx, cva));
  if (lines[i] !== expected && ++failures <= 10) console.log(`--- ${expr}\n  npm:  ${expected}\n  ours: ${lines[i]}`);
});
rmSync(dir, { recursive: true, force: true });
console.log(`${cases.length} calls, ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
