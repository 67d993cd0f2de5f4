// Exported React components beside the HTML they were made from: each TSX source is transpiled by
// esbuild and rendered by React's renderToStaticMarkup, both HTML texts are parsed by Chromium, and
// their element trees are given back (tag names, attributes but style, class and data-*, texts; white
// space only texts left out, adjacent texts joined). All sources are also checked by tsc --noEmit with
// @types/react.
//
// Usage: node react_render.mjs <input.json>
// input.json: {"root": repository root, "cases": [{"name", "html", "tsx"}, ...]}.
// Output on stdout: {"trees": [[html tree, react tree], ...], "tsc": "" or its diagnostics}.
import { readFileSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const require = createRequire(join(input.root, 'package.json'));
const esbuild = require('esbuild');
const React = require('react');
const { renderToStaticMarkup } = require('react-dom/server');
const { chromium } = require('playwright-core');

const markups = input.cases.map((c) => {
  const source = c.tsx.replace('import "./theme.css";', '');
  const { code } = esbuild.transformSync(source, { loader: 'tsx', format: 'cjs', jsx: 'automatic' });
  const module = { exports: {} };
  new Function('require', 'module', 'exports', code)(require, module, module.exports);
  return renderToStaticMarkup(React.createElement(module.exports.default));
});

// tsc over all sources at once.
const dir = mkdtempSync(join(tmpdir(), 'olvik-react-'));
let tsc = '';
try {
  input.cases.forEach((c, i) => writeFileSync(join(dir, `C${i}_${c.name}.tsx`), c.tsx));
  writeFileSync(join(dir, 'tsconfig.json'), JSON.stringify({
    compilerOptions: {
      jsx: 'react-jsx', strict: true, noEmit: true, target: 'es2022', module: 'esnext',
      moduleResolution: 'bundler', skipLibCheck: true, types: [], typeRoots: [join(input.root, 'node_modules/@types')],
      baseUrl: dir, paths: { react: [join(input.root, 'node_modules/@types/react')],
        'react/jsx-runtime': [join(input.root, 'node_modules/@types/react/jsx-runtime')] },
    },
    include: ['*.tsx'],
  }));
  try {
    execFileSync(process.execPath, [join(input.root, 'node_modules/typescript/bin/tsc'), '-p', dir], { encoding: 'utf8' });
  } catch (e) {
    tsc = (e.stdout || '') + (e.stderr || '') || String(e);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
const tree = async (html) => {
  await page.setContent(`<!doctype html><body>${html}</body>`);
  return page.evaluate(() => {
    const walk = (node) => {
      const children = [];
      for (const child of node.childNodes) {
        if (child.nodeType === 3) {
          if (children.length && typeof children[children.length - 1] === 'string') children[children.length - 1] += child.data;
          else children.push(child.data);
        } else if (child.nodeType === 1) {
          children.push(walk(child));
        }
      }
      const attrs = [...node.attributes].map((a) => [a.name, a.value])
        .filter(([n]) => n !== 'style' && n !== 'class' && !n.startsWith('data-')).sort();
      const kept = children.filter((c) => typeof c !== 'string' || c.trim() !== '');
      const content = node.localName === 'template' ? walk(node.content) : kept;
      return { tag: node.localName, attrs, children: content.children ?? content };
    };
    return walk(document.body).children;
  });
};
const trees = [];
for (let i = 0; i < input.cases.length; ++i) trees.push([await tree(input.cases[i].html), await tree(markups[i])]);
await browser.close();
process.stdout.write(JSON.stringify({ trees, tsc }));
