// Exported React components laid out by Chromium beside the stored form of their design: each TSX source is
// transpiled by esbuild and rendered by React's renderToStaticMarkup; its theme.css and the classes of the
// markup are compiled by the Tailwind CSS v4 build in node, the way the program's host runs it; both pages
// are laid out at 1440 by 900, and the border boxes of every element with an id are taken relative to the
// component's root (id "board").
//
// Usage: node react_boxes.mjs <input.json>
// input.json: {"root": repository root, "builds": folder of tailwind-v4.js, "cases": [{"name", "stored", "tsx", "css"}]}.
// Every element's classes are also checked pairwise: no two of them may set one property to different
// values (values that go through Tailwind's own --tw- variables aside).
// Output on stdout: {"boxes": [[stored boxes, react boxes], ...], "markup": [react markup, ...],
//                    "conflicts": [["class class: property", ...], ...]}.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { compile, loadScripts } from '../../../scripts/tailwind/node-compile.mjs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const require = createRequire(join(input.root, 'package.json'));
const esbuild = require('esbuild');
const React = require('react');
const { renderToStaticMarkup } = require('react-dom/server');
const { chromium } = require('playwright-core');
const scripts = loadScripts(input.builds);

const pages = [];
for (const c of input.cases) {
  const source = c.tsx.replace('import "./theme.css";', '');
  const { code } = esbuild.transformSync(source, { loader: 'tsx', format: 'cjs', jsx: 'automatic' });
  const module = { exports: {} };
  new Function('require', 'module', 'exports', code)(require, module, module.exports);
  const markup = renderToStaticMarkup(React.createElement(module.exports.default));
  const classes = [...new Set([...markup.matchAll(/class="([^"]*)"/g)].flatMap((m) => m[1].split(/\s+/)).filter(Boolean))]
    .map((name) => name.replace(/&amp;/g, '&').replace(/&quot;/g, '"').replace(/&#x27;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>'));
  const css = await compile(scripts, { mode: 'v4', classes, styles: [c.css] });
  pages.push({ markup, react: `<!doctype html><html><head><style>${css}</style></head><body>${markup}</body></html>` });
}

const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
const boxesOf = async (html) => {
  await page.setContent(html);
  return page.evaluate(() => {
    const board = document.getElementById('board');
    const o = board ? board.getBoundingClientRect() : { left: 0, top: 0 };
    const out = {};
    for (const e of document.querySelectorAll('[id]')) {
      const r = e.getBoundingClientRect();
      out[e.id] = [r.left - o.left, r.top - o.top, r.width, r.height];
    }
    return out;
  });
};
const conflictsOf = () => page.evaluate(() => {
  const rules = new Map();
  const walk = (list) => {
    for (const rule of list) {
      if (rule.cssRules) walk(rule.cssRules);
      if (!(rule instanceof CSSStyleRule) || !rule.selectorText.startsWith('.')) continue;
      const declared = rules.get(rule.selectorText) ?? new Map();
      for (let k = 0; k < rule.style.length; ++k) {
        const name = rule.style[k];
        const value = rule.style.getPropertyValue(name);
        if (!name.startsWith('--') && value !== '' && !value.includes('var(--tw-')) declared.set(name, value);
      }
      rules.set(rule.selectorText, declared);
    }
  };
  for (const sheet of document.styleSheets) walk(sheet.cssRules);
  const out = [];
  for (const e of document.querySelectorAll('[class]')) {
    const classes = [...e.classList];
    for (let a = 0; a < classes.length; ++a) {
      for (let b = a + 1; b < classes.length; ++b) {
        const x = rules.get('.' + CSS.escape(classes[a])), y = rules.get('.' + CSS.escape(classes[b]));
        if (!x || !y) continue;
        for (const [name, value] of x) {
          if (y.has(name) && y.get(name) !== value) out.push(`${classes[a]} ${classes[b]}: ${name}`);
        }
      }
    }
  }
  return out;
});
const boxes = [];
const conflicts = [];
for (let i = 0; i < input.cases.length; ++i) {
  const stored = await boxesOf(input.cases[i].stored);
  boxes.push([stored, await boxesOf(pages[i].react)]);
  conflicts.push(await conflictsOf());
}
await browser.close();
process.stdout.write(JSON.stringify({ boxes, conflicts, markup: pages.map((p) => p.markup) }));
