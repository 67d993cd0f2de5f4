// @babel/parser times (jsx, typescript, estree) for the TSX file of jsx_parse.cpp.
//
// Usage: node jsx_parse_babel.mjs <file>
// Output on stdout: the median time in milliseconds over the rounds after warm-up.
import { readFileSync } from "node:fs";
import { parse } from "@babel/parser";

const ROUNDS = 12;
const WARMUP = 3;
const text = readFileSync(process.argv[2], "utf8");
const times = [];
for (let r = 0; r < ROUNDS; r++) {
  const t0 = performance.now();
  const ast = parse(text, { sourceType: "module", plugins: ["jsx", "typescript", "estree"] });
  const ms = performance.now() - t0;
  if (!ast.program.body.length) throw new Error("empty program");
  if (r >= WARMUP) times.push(ms);
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)]);
