// The trees Chromium's DOMParser and parse5 build from HTML documents, and what npm `entities` decodes.
//
// Usage: node html_dom.mjs <input.json>
// input.json: {"documents": [html, ...], "texts": [text, ...]}.
// Output on stdout: {"chromium": [tree, ...], "parse5": [tree, ...], "entities": [decoded, ...]}, each tree
// the document's body as {"tag", "attrs": [[name, value], ...], "children"} for elements and {"text"} for
// text. Elements the import never puts in its tree (script, style, link, title, template, noscript) and
// comments are left out, text nodes left adjacent by that are merged, empty ones dropped, and the content
// of svg elements (which the import keeps as markup) is not listed.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { parse } from 'parse5';
import { decodeHTML, DecodingMode } from 'entities';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));

// Shared by both trees: `kids` lists a node's children as {text} or {tag, attrs, node}.
const DROPPED = new Set(['script', 'style', 'link', 'title', 'template', 'noscript']);
function normalise(node, view) {
  const out = { tag: view.tag(node), attrs: view.attrs(node), children: [] };
  if (out.tag === 'svg') return out;
  for (const child of view.children(node)) {
    const text = view.text(child);
    if (text !== null) {
      const last = out.children[out.children.length - 1];
      if (last && 'text' in last) last.text += text;
      else out.children.push({ text });
    } else if (view.tag(child) !== null && !DROPPED.has(view.tag(child))) {
      out.children.push(normalise(child, view));
    }
  }
  out.children = out.children.filter((c) => !('text' in c) || c.text !== '');
  return out;
}

const parse5View = {
  tag: (n) => (n.tagName === undefined ? null : n.tagName),
  attrs: (n) => n.attrs.map((a) => [a.name, a.value]),
  children: (n) => n.childNodes || [],
  text: (n) => (n.nodeName === '#text' ? n.value : null),
};
const parse5Trees = input.documents.map((html) => {
  const doc = parse(html);
  const htmlEl = doc.childNodes.find((n) => n.tagName === 'html');
  return normalise(htmlEl.childNodes.find((n) => n.tagName === 'body'), parse5View);
});

const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
const chromiumTrees = await page.evaluate(({ documents, normaliseSource, dropped }) => {
  const DROPPED = new Set(dropped);
  const normalise = new Function('DROPPED', `return (${normaliseSource})`)(DROPPED);
  const view = {
    tag: (n) => (n.nodeType === 1 ? n.localName : null),
    attrs: (n) => Array.from(n.attributes, (a) => [a.name, a.value]),
    children: (n) => Array.from(n.childNodes),
    text: (n) => (n.nodeType === 3 ? n.data : null),
  };
  return documents.map((html) => normalise(new DOMParser().parseFromString(html, 'text/html').body, view));
}, { documents: input.documents, normaliseSource: normalise.toString(), dropped: [...DROPPED] });
await browser.close();

const entities = input.texts.map((t) => decodeHTML(t, DecodingMode.Strict));
process.stdout.write(JSON.stringify({ chromium: chromiumTrees, parse5: parse5Trees, entities }));
