// Compares the body of `jsx-driver html` with React's own server renderer on the components of a folder:
// each file is bundled by esbuild (automatic JSX runtime) and rendered by react-dom/server's
// renderToStaticMarkup; both texts are parsed by parse5 and compared as trees: elements, texts (adjacent
// ones joined), attribute sets, classes as token lists and styles as declaration lists.
// The evaluator's listed departures: class arrays joined by clsx, object attribute values dropped, and
// numbers never written with an exponent; hooks answer their initial state (setters never re-render,
// effects never run) and useId's ids have their own form, so the fixtures do not print them. React 19's
// resource hints (<link rel="preload"> before images) are React's own addition and are left out of its
// side.
//
//   node react_html.mjs JSX_DRIVER FOLDER
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as esbuild from "esbuild";
import { parse, parseFragment } from "parse5";

const require = createRequire(import.meta.url);
const React = require("react");
const { renderToStaticMarkup } = require("react-dom/server");

const [driver, folder] = process.argv.slice(2);
const files = readdirSync(folder).filter((f) => /\.(tsx|jsx)$/.test(f)).sort();
const out = mkdtempSync(join(tmpdir(), "jsx-react-oracle-"));
// An empty icon folder: lucide's icons are the evaluator's own, embedded from lucide-static of the same
// version as the lucide-react that React renders, so the comparison runs as a conversion offline does.
mkdirSync(join(out, "icons"));

function reactMarkup(file) {
  const built = esbuild.buildSync({ entryPoints: [file], bundle: true, write: false, format: "cjs", jsx: "automatic",
    platform: "node", external: ["react", "react/jsx-runtime", "react-dom", "lucide-react"], logLevel: "silent" });
  const module = { exports: {} };
  new Function("require", "module", "exports", built.outputFiles[0].text)(require, module, module.exports);
  // As the page is written: in UTF-8, where a lone surrogate (half of an emoji cut by slice) becomes U+FFFD.
  return renderToStaticMarkup(React.createElement(module.exports.default)).toWellFormed();
}

const declarations = (style) => style.split(";").map((d) => d.trim()).filter(Boolean)
  .map((d) => { const i = d.indexOf(":"); return `${d.slice(0, i).trim()}:${d.slice(i + 1).trim()}`; });

function canon(node, out) {
  for (const child of node.childNodes ?? []) {
    if (child.nodeName === "#comment") continue;
    // The icon sources' indentation between an svg's shapes is no content.
    if (child.nodeName === "#text" && node.tagName === "svg" && !child.value.trim()) continue;
    if (child.nodeName === "#text") {
      if (out.length && out[out.length - 1].text !== undefined) out[out.length - 1].text += child.value;
      else out.push({ text: child.value });
      continue;
    }
    const attrs = {};
    for (const a of child.attrs) {
      if (a.name === "class") attrs.class = a.value.split(/\s+/).filter(Boolean).join(" ");
      else if (a.name === "style") attrs.style = declarations(a.value).join(";");
      else attrs[a.name] = a.value;
    }
    if (child.tagName === "link" && attrs.rel === "preload") continue;
    const element = { tag: child.tagName, attrs, children: [] };
    canon(child.content ?? child, element.children);
    out.push(element);
  }
  return out;
}

function difference(a, b, where) {
  if (a.length !== b.length) return `${where}: ${a.length} nodes, React ${b.length}`;
  for (let i = 0; i < a.length; i++) {
    const x = a[i], y = b[i], at = `${where}/${x.tag ?? "#text"}[${i}]`;
    if ((x.text === undefined) !== (y.text === undefined)) return `${at}: ${JSON.stringify(x)} vs ${JSON.stringify(y)}`;
    if (x.text !== undefined) {
      if (x.text !== y.text) return `${at}: text ${JSON.stringify(x.text)}, React ${JSON.stringify(y.text)}`;
      continue;
    }
    if (x.tag !== y.tag) return `${at}: <${x.tag}>, React <${y.tag}>`;
    const ka = Object.keys(x.attrs).sort(), kb = Object.keys(y.attrs).sort();
    if (ka.join() !== kb.join()) return `${at}: attributes ${ka}, React ${kb}`;
    for (const k of ka) if (x.attrs[k] !== y.attrs[k]) return `${at}: ${k}=${JSON.stringify(x.attrs[k])}, React ${JSON.stringify(y.attrs[k])}`;
    const inner = difference(x.children, y.children, at);
    if (inner) return inner;
  }
  return null;
}

let failures = 0;
for (const name of files) {
  const file = join(folder, name);
  const page = join(out, name + ".html");
  execFileSync(driver, ["html", file, page], { env: { ...process.env, OLVIK_JSX_ICONS: join(out, "icons") } });
  const body = parse(readFileSync(page, "utf8")).childNodes.find((n) => n.nodeName === "html")
    .childNodes.find((n) => n.nodeName === "body");
  const ours = canon(body, []);
  const theirs = canon(parseFragment(reactMarkup(file)), []);
  const diff = difference(ours, theirs, name);
  if (diff) { failures++; console.log(diff); }
}
rmSync(out, { recursive: true, force: true });
console.log(`${files.length} components, ${failures} differ`);
process.exit(failures === 0 ? 0 : 1);
