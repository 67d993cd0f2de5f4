// Reads {paragraphs, rich} from the file named on the command line and prints {paragraphs, rich}: how
// headless Chromium at device scale 2 lays out each plain paragraph and each rich fragment, in one browser.
//
// A plain paragraph ({family, size, letterSpacing, whiteSpace, lineHeight, width, text}) is laid out
// in a div of that width: {starts, height}. `starts` holds, for every line that has a character other
// than white space, the UTF-8 byte offset in `text` of its first such character (lines are told apart
// by the tops of the characters' client rects); `height` is the div's height in CSS px. Line feeds are
// hard breaks in every white-space mode here, so each becomes a <br>.
//
// A rich fragment ({html, points}) is set as the body of a page under the stored form's base sheet; its
// first element is the text. Printed: {chars, height, carets}: for every character of the element's
// text (its text nodes in order, offsets in UTF-8 bytes) [byte, left, top, right, bottom] of its first
// client rect, the element's height, and for every point [x, y] the UTF-8 offset that
// document.caretRangeFromPoint gives (-1 when it lands outside the element).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { BASE } from './base_sheet.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const cases = input.paragraphs;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ deviceScaleFactor: 2 });
  await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  const results = await page.evaluate((cases) => {
    const divs = cases.map((c) => {
      const div = document.createElement('div');
      div.style.width = `${c.width}px`;
      div.style.fontFamily = JSON.stringify(c.family);
      div.style.fontSize = `${c.size}px`;
      div.style.letterSpacing = `${c.letterSpacing}px`;
      div.style.whiteSpace = c.whiteSpace;
      div.style.lineHeight = c.lineHeight;
      c.text.split('\n').forEach((piece, i) => {
        if (i > 0) div.appendChild(document.createElement('br'));
        div.appendChild(document.createTextNode(piece));
      });
      document.body.appendChild(div);
      return div;
    });
    const utf8Length = (cp) => (cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4);
    return divs.map((div) => {
      const range = document.createRange();
      const starts = [];
      let lastTop = -Infinity;
      let bytes = 0;
      for (const node of div.childNodes) {
        if (node.nodeType !== Node.TEXT_NODE) {
          bytes += 1;  // the line feed that the <br> stands for
          continue;
        }
        const text = node.data;
        for (let i = 0; i < text.length;) {
          const cp = text.codePointAt(i);
          const units = cp > 0xffff ? 2 : 1;
          if (!/\s/.test(String.fromCodePoint(cp))) {
            range.setStart(node, i);
            range.setEnd(node, i + units);
            const rects = range.getClientRects();
            if (rects.length > 0) {
              const top = rects[0].top;
              if (top > lastTop + 0.5) starts.push(bytes);
              lastTop = Math.max(lastTop, top);
            }
          }
          bytes += utf8Length(cp);
          i += units;
        }
      }
      return { starts, height: div.getBoundingClientRect().height };
    });
  }, cases);

  const richPage = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  await richPage.setContent('<!doctype html><html><head><meta charset="utf-8"><style>' + BASE +
    'html{font-family:system-ui, sans-serif}</style></head><body></body></html>');
  const rich = await richPage.evaluate((fragments) => {
    const utf8Length = (cp) => (cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4);
    const bytesOf = (text) => {
      let n = 0;
      for (const ch of text) n += utf8Length(ch.codePointAt(0));
      return n;
    };
    return fragments.map(({ html, points }) => {
      document.body.innerHTML = html;
      const el = document.body.firstElementChild;
      const box = el.getBoundingClientRect();
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      const nodes = [];
      let base = 0;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        nodes.push({ node: n, base });
        base += bytesOf(n.data);
      }
      const range = document.createRange();
      const chars = [];
      for (const { node, base } of nodes) {
        let bytes = base;
        for (let i = 0; i < node.data.length;) {
          const cp = node.data.codePointAt(i);
          const units = cp > 0xffff ? 2 : 1;
          range.setStart(node, i);
          range.setEnd(node, i + units);
          const r = range.getClientRects()[0];
          if (r) chars.push([bytes, r.left - box.left, r.top - box.top, r.right - box.left, r.bottom - box.top]);
          bytes += utf8Length(cp);
          i += units;
        }
      }
      const carets = points.map(([x, y]) => {
        const hit = document.caretRangeFromPoint(box.left + x, box.top + y);
        if (!hit) return -1;
        const found = nodes.find((n) => n.node === hit.startContainer);
        if (!found) return -1;
        return found.base + bytesOf(found.node.data.slice(0, hit.startOffset));
      });
      return { chars, height: box.height, carets };
    });
  }, input.rich);
  process.stdout.write(JSON.stringify({ paragraphs: results, rich }));
} finally {
  await browser.close();
}
