// esbuild plus React's renderToStaticMarkup on the generated project of jsx_project.cpp: each round
// bundles the entry afresh (new modules every time, React and lucide-react loaded once) and renders it.
// tailwind-merge is no dependency here: a pass-through stands in for it, so node does less than the real
// package would.
//
// Usage: node jsx_project_node.mjs <entry>
// Output on stdout: the median milliseconds of the rounds after warm-up.
import { createRequire } from "node:module";
import * as esbuild from "esbuild";

const require = createRequire(import.meta.url);
const React = require("react");
const { renderToStaticMarkup } = require("react-dom/server");
const ROUNDS = 12, WARMUP = 3;
const twMergeStandIn = { twMerge: (s) => s };
const load = (id) => (id === "tailwind-merge" ? twMergeStandIn : require(id));
const times = [];
for (let r = 0; r < ROUNDS; r++) {
  const t0 = performance.now();
  const built = esbuild.buildSync({ entryPoints: [process.argv[2]], bundle: true, write: false, format: "cjs",
    jsx: "automatic", platform: "node", external: ["react", "react/jsx-runtime", "react-dom", "lucide-react", "clsx",
    "tailwind-merge"], logLevel: "silent" });
  const module = { exports: {} };
  new Function("require", "module", "exports", built.outputFiles[0].text)(load, module, module.exports);
  const html = renderToStaticMarkup(React.createElement(module.exports.default));
  const ms = performance.now() - t0;
  if (html.length < 1000) throw new Error("page too small");
  if (r >= WARMUP) times.push(ms);
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)]);
