// Compares jsx-driver eval with node's vm.runInNewContext on seeded small scripts, in the part of the
// language where the interpreter follows ECMAScript: arithmetic, strings, comparisons, literals,
// destructuring, closures, loops, switch, templates and optional chaining. The interpreter's departures
// (do-while, throw, %=, undeclared assignment, closures over for-loop variables, Map and Set as lists) are
// never generated; the unit tests hold them.
//
//   node node_eval.mjs JSX_DRIVER [COUNT] [SEED]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import vm from "node:vm";

const [driver, countText = "300", seedText = "11"] = process.argv.slice(2);
let seed = Number(seedText) >>> 0;
const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
const pick = (list) => list[Math.floor(random() * list.length)];

function script() {
  const nums = ["0"], strs = ["''"], arrs = ["[]"], fns = [], lets = [];
  const lines = [];
  let id = 0;
  const fresh = (p) => `${p}${id++}`;
  const num = (d = 0) => {
    const options = [() => String(int(-20, 20)), () => pick(nums), () => `${pick(strs)}.length`,
      () => `${pick(arrs)}.length`];
    if (d < 3) options.push(
      () => `(${num(d + 1)} ${pick(["+", "-", "*"])} ${num(d + 1)})`,
      () => `(${bool(d + 1)} ? ${num(d + 1)} : ${num(d + 1)})`,
      () => `(${num(d + 1)} % ${int(1, 7)})`,
      () => `(${num(d + 1)} / ${int(1, 4)})`,
      () => (fns.length ? `${pick(fns)}(${num(d + 1)})` : "1"),
      () => `(${pick(arrs)}[${int(0, 3)}] ?? ${int(0, 9)})`);
    return pick(options)();
  };
  const str = (d = 0) => {
    const options = [() => pick(["'a'", "'bc'", "\"é\"", "'x y'", "''", "'10'", "'9'"]), () => pick(strs)];
    if (d < 3) options.push(() => `(${str(d + 1)} + ${str(d + 1)})`, () => `\`<\${${num(d + 1)}}|\${${str(d + 1)}}>\``,
      () => `(${num(d + 1)} + '')`, () => `(${bool(d + 1)} ? ${str(d + 1)} : ${str(d + 1)})`);
    return pick(options)();
  };
  const bool = (d = 0) => {
    const options = [() => pick(["true", "false"])];
    if (d < 3) options.push(() => `(${num(d + 1)} ${pick(["<", "<=", ">", ">=", "===", "!==", "=="])} ${num(d + 1)})`,
      () => `(${str(d + 1)} ${pick(["<", ">", "===", "!=="])} ${str(d + 1)})`, () => `!${bool(d + 1)}`,
      () => `(${bool(d + 1)} ${pick(["&&", "||"])} ${bool(d + 1)})`);
    return pick(options)();
  };
  const statements = [
    () => { const v = fresh("n"); lines.push(`let ${v} = ${num()};`); nums.push(v); lets.push(v); },
    () => { const v = fresh("s"); lines.push(`const ${v} = ${str()};`); strs.push(v); },
    () => { const v = fresh("a"); lines.push(`const ${v} = [${num()}, ${num()}, ...${pick(arrs)}];`); arrs.push(v); },
    () => { const a = fresh("n"), b = fresh("n"); lines.push(`const [${a}, , ${b} = ${num()}] = [${num()}, 0];`); nums.push(a, b); },
    () => { const a = fresh("n"), q = fresh("q"), rest = fresh("r"), r = fresh("a");
      lines.push(`const { p: ${a}, ${q} = 3, ...${rest} } = { p: ${num()}, z: 1 }; const ${r} = [${q}, ${rest}.z];`);
      nums.push(a); arrs.push(r); },
    () => { const f = fresh("f"); lines.push(`const ${f} = (x, y = ${int(0, 5)}) => x * ${int(1, 3)} + y;`); fns.push(f); },
    () => { const f = fresh("f"), k = int(0, 6);
      lines.push(`function ${f}(x) { let t = 0; for (let i = 0; i < ${k}; i++) { if (i === 2) continue; t += x + i; } return t; }`); fns.push(f); },
    () => { const f = fresh("f"), c = fresh("c");
      lines.push(`function ${c}() { let count = 0; return () => { count = count + 1; return count; }; } const ${f}_next = ${c}();` +
                 ` const ${f} = (x) => ${f}_next() + x;`); fns.push(f); },
    () => { const v = fresh("n"); lines.push(`let ${v} = 0; while (${v} < ${int(0, 30)}) { ${v} += ${int(1, 4)}; if (${v} > 25) break; }`); nums.push(v); },
    () => { const v = fresh("s"); lines.push(`let ${v} = ''; switch (${num()} % 3) { case 0: ${v} = 'zero'; break; ` +
      `case 1: ${v} = 'one'; case -1: ${v} += 'neg'; break; default: ${v} += 'other'; }`); strs.push(v); },
    () => { const v = fresh("n"); lines.push(`let ${v} = 0; for (const x of ${pick(arrs)}) { ${v} += x; }`); nums.push(v); },
    () => { const v = fresh("s"); lines.push(`let ${v} = ''; for (const k in { a: 1, b: 2 }) ${v} += k; for (const ch of ${str()}) ${v} = ch + ${v};`); strs.push(v); },
    () => { const v = fresh("n"), o = fresh("o");
      lines.push(`const ${o} = { inner: { value: ${num()} } }; const ${v} = (${o}?.inner?.value ?? 0) + (${o}.missing?.deep ?? ${int(0, 5)});`); nums.push(v); },
    () => { if (lets.length) lines.push(`${pick(lets)} ${pick(["+=", "-=", "*="])} ${int(1, 3)};`); },
    () => { const v = fresh("n"); lines.push(`let ${v} = ${int(0, 5)}; ${v}++; ++${v}; ${v}--;`); nums.push(v); },
  ];
  const count = int(3, 10);
  for (let i = 0; i < count; i++) pick(statements)();
  lines.push(`[${[...nums.slice(1), ...strs.slice(1), ...arrs.slice(1)].join(", ")}];`);
  return lines.join("\n");
}

const dir = mkdtempSync(join(tmpdir(), "jsx-eval-oracle-"));
const scripts = [];
for (let i = 0; i < Number(countText); i++) {
  const text = script();
  const path = join(dir, `s${i}.js`);
  writeFileSync(path, text);
  scripts.push({ path, text });
}
const lines = execFileSync(driver, ["eval", ...scripts.map((s) => s.path), join(dir, "none.js")],
                           { encoding: "utf8", maxBuffer: 1 << 28 }).split("\n");
let failures = 0;
scripts.forEach(({ text }, i) => {
  const expected = JSON.stringify(vm.runInNewContext(text, {}, { timeout: 2000 }));
  if (lines[i] !== expected && ++failures <= 10)
    console.log(`--- script ${i}:\n${text}\n  node: ${expected}\n  ours: ${lines[i]}`);
});
rmSync(dir, { recursive: true, force: true });
console.log(`${scripts.length} scripts, ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
