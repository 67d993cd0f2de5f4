// Selector and media-query oracle: reads a JSON file (argv[2]) of element trees, selectors and media
// queries, builds each tree with DOM calls in headless Chromium (no HTML parser fix-ups) and prints
//   S <tree> <selector index> <matched node indices joined by "," | "-" for none | "invalid">
//   M <query index> <1 | 0>
// The page's viewport is 1440 by 900 at device scale 2 in the light scheme: the import's environment.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({
    viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2, colorScheme: 'light',
  });
  await page.setContent('<!doctype html><html><head></head><body></body></html>');
  const lines = await page.evaluate((input) => {
    const out = [];
    input.trees.forEach((tree, t) => {
      const root = document.documentElement;
      while (root.firstChild) root.removeChild(root.firstChild);
      for (const a of [...root.attributes]) root.removeAttribute(a.name);
      const nodes = [];
      tree.forEach((n, i) => {
        let node;
        if (i === 0) node = root;
        else if (n.tag === '') node = document.createTextNode(n.text);
        else node = document.createElement(n.tag);
        if (n.tag !== '') for (const [name, value] of n.attrs) node.setAttribute(name, value);
        if (i > 0) nodes[n.parent].appendChild(node);
        nodes.push(node);
      });
      input.selectors.forEach((sel, s) => {
        let result;
        try {
          const found = new Set(document.querySelectorAll(sel));
          const hits = [];
          nodes.forEach((node, i) => { if (found.has(node)) hits.push(i); });
          result = hits.length ? hits.join(',') : '-';
        } catch (e) {
          result = 'invalid';
        }
        out.push(`S ${t} ${s} ${result}`);
      });
    });
    input.media.forEach((q, i) => out.push(`M ${i} ${matchMedia(q).matches ? 1 : 0}`));
    return out;
  }, input);
  process.stdout.write(lines.join('\n') + '\n');
} finally {
  await browser.close();
}
