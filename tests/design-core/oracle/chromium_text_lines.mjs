// Reads a JSON list of paragraphs from the file named on the command line ({family, size, letterSpacing,
// whiteSpace, lineHeight, width, text}) and prints, as a JSON list, how headless Chromium lays each out
// in a div of that width: {starts, height}. `starts` holds, for every line that has a character other
// than white space, the UTF-8 byte offset in `text` of its first such character (lines are told apart
// by the tops of the characters' client rects); `height` is the div's height in CSS px. Line feeds are
// hard breaks in every white-space mode here, so each becomes a <br>.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const cases = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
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
  process.stdout.write(JSON.stringify(results));
} finally {
  await browser.close();
}
