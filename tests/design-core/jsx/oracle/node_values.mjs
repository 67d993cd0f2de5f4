// Compares the interpreter's conversions, equalities and operators (jsx-driver ops) with node's on seeded
// operands, in the range where they follow ECMAScript: numbers that print without an exponent, strings that
// JavaScript and the interpreter read alike, and no loose comparison of a boolean with null or undefined.
//
//   node node_values.mjs JSX_DRIVER [COUNT] [SEED]
import { execFileSync } from "node:child_process";

const [driver, countText = "4000", seedText = "7"] = process.argv.slice(2);
let seed = Number(seedText) >>> 0;
const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
const pick = (list) => list[Math.floor(random() * list.length)];

const UNDEFINED = "\u0001undefined";
const SPECIAL = { [UNDEFINED]: undefined, "\u0001NaN": NaN, "\u0001Infinity": Infinity, "\u0001-Infinity": -Infinity };
const OPERANDS = [0, 1, -1, 2, 3, 7, -7, 10, 0.5, -2.5, 0.1, 0.2, 100, 1234.5, "\u0001NaN", "\u0001Infinity",
  "\u0001-Infinity", "", " 12 ", "abc", "3", "1e3", "-2.5", "10", "9", "b", "ab", "Infinity", true, false, null,
  UNDEFINED, [1, 2], [], [null, [3, UNDEFINED]]];
const BINARY = ["+", "-", "*", "/", "%", "**", "<", "<=", ">", ">=", "===", "!==", "==", "!=", "&", "|", "^", "<<",
  ">>"];
const js = (x) => (Array.isArray(x) ? x.map(js) : (typeof x === "string" && x in SPECIAL ? SPECIAL[x] : x));

function apply(op, a, b) {
  switch (op) {
    case "+": return a + b; case "-": return a - b; case "*": return a * b; case "/": return a / b;
    case "%": return a % b; case "**": return a ** b; case "<": return a < b; case "<=": return a <= b;
    case ">": return a > b; case ">=": return a >= b; case "===": return a === b; case "!==": return a !== b;
    case "==": return a == b; case "!=": return a != b; case "&": return a & b; case "|": return a | b;
    case "^": return a ^ b; case "<<": return a << b; case ">>": return a >> b;
    case "string": return String(a); case "number": return Number(a); case "json": return JSON.stringify(a);
    case "loose": return a == b; case "strict": return a === b;
  }
}
const isBoolNullish = (a, b) => (typeof a === "boolean" && b == null) || (typeof b === "boolean" && a == null);
const plainNumber = (n) => typeof n !== "number" || !Number.isFinite(n) || n === 0 ||
  (Math.abs(n) < 1e21 && Math.abs(n) >= 1e-6);
const arraysIn = (a, b) => Array.isArray(a) || Array.isArray(b);

const cases = [];
while (cases.length < Number(countText)) {
  const op = pick([...BINARY, "string", "number", "json", "loose", "strict"]);
  const a = pick(OPERANDS), b = pick(OPERANDS);
  const x = js(a), y = js(b);
  // Outside ECMAScript's rules by design: listed in the unit tests' departure table.
  if ((op === "==" || op === "!=" || op === "loose") && (isBoolNullish(x, y) || arraysIn(x, y))) continue;
  // Bitwise operands are 64-bit integers that saturate, not 32-bit ones that wrap: finite numbers only.
  if (["&", "|", "^", "<<", ">>"].includes(op) && (arraysIn(x, y) || !Number.isFinite(Number(x)) ||
      !Number.isFinite(Number(y)) || typeof y === "string")) continue;
  // V8's pow is not libm's for fractional exponents (100 ** -2.5 is 0.000009999999999999999 there).
  if (op === "**" && !Number.isInteger(Number(y))) continue;
  // JSON leaves undefined array elements out rather than writing null.
  if (op === "json" && JSON.stringify(a).includes("undefined")) continue;
  if (["<<", ">>"].includes(op) && (typeof x !== "number" || !Number.isInteger(x) || x < 0 || y < 0)) continue;
  if (["<", "<=", ">", ">=", "-", "*", "/", "%", "**"].includes(op) && arraysIn(x, y)) continue;
  if (op === "+" && arraysIn(x, y) && (JSON.stringify(x) ?? "").includes("Infinity")) continue;
  if (op === "number" && Array.isArray(x)) continue;
  if (op === "json" && !Array.isArray(x) && x === undefined) continue;
  const result = apply(op, x, y);
  if (!plainNumber(result) || !plainNumber(x) || !plainNumber(y)) continue;
  cases.push({ op, a, b, result });
}

const input = cases.map(({ op, a, b }) => JSON.stringify([op, a, b])).join("\n") + "\n";
const lines = execFileSync(driver, ["ops"], { input, encoding: "utf8" }).trimEnd().split("\n");
let failures = 0;
cases.forEach(({ op, a, b, result }, i) => {
  const ours = lines[i] ?? "";
  let same;
  if (typeof result === "number") same = ours.startsWith("n:") && (Number(ours.slice(2)) === result ||
    (Number.isNaN(result) && ours === "n:NaN") || (result === Infinity && ours === "n:Infinity") ||
    (result === -Infinity && ours === "n:-Infinity"));
  else if (typeof result === "string") same = ours === "s:" + JSON.stringify(result);
  else if (typeof result === "boolean") same = ours === "b:" + result;
  else same = ours === (result === null ? "z" : "u");
  if (!same && ++failures <= 20) console.log(`${JSON.stringify([op, a, b])}: node ${String(result)}, ours ${ours}`);
});
console.log(`${cases.length} cases, ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
