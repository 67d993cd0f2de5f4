// Chromium's table layout and computed `content`: where each cell of a table starts and how many rows
// and columns it spans, read from the cells' boxes, and the string each ::before's computed content holds.
//
// Usage: node tables_content.mjs <input.json>
// input.json: {"tables": [html, ...], "contents": [css value, ...]}. Each table must lay out its columns
// 10px wide and its rows 10px high from its top left corner.
// Output on stdout: {"tables": [[[row, column, rows, columns], ...], ...], "contents": [text, ...]}.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
const tables = [];
for (const html of input.tables) {
  await page.setContent(html);
  tables.push(await page.evaluate(() => {
    const table = document.querySelector('table').getBoundingClientRect();
    return Array.from(document.querySelectorAll('td, th'), (cell) => {
      const box = cell.getBoundingClientRect();
      return [Math.round((box.top - table.top) / 10), Math.round((box.left - table.left) / 10),
        Math.round(box.height / 10), Math.round(box.width / 10)];
    });
  }));
}

// A computed content string as its text: the quotes taken off and CSS escapes read.
function unquote(value) {
  if (!value.startsWith('"')) return null;
  let out = '';
  for (let i = 1; i < value.length - 1; i++) {
    if (value[i] !== '\\') { out += value[i]; continue; }
    const hex = /^[0-9a-fA-F]{1,6}/.exec(value.slice(i + 1));
    if (hex) {
      out += String.fromCodePoint(parseInt(hex[0], 16));
      i += hex[0].length;
      if (value[i + 1] === ' ') i++;
    } else {
      out += value[++i];
    }
  }
  return out;
}
const css = input.contents.map((c, i) => `#c${i}::before { content: ${c} }`).join('\n');
const divs = input.contents.map((_, i) => `<div id="c${i}"></div>`).join('');
await page.setContent(`<style>${css}</style>${divs}`);
const computed = await page.evaluate((n) => Array.from({ length: n },
  (_, i) => getComputedStyle(document.getElementById(`c${i}`), '::before').content), input.contents.length);
await browser.close();
process.stdout.write(JSON.stringify({ tables, contents: computed.map(unquote) }));
