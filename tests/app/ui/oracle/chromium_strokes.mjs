// Chromium's boxes of the marked elements of one page, and whether points fall on the strokes of their
// vector paths: node chromium_strokes.mjs PAGE.html POINTS.json
// POINTS.json maps a data-box name to a list of [x, y] points relative to the element marked
// data-box="board". Prints JSON: { boxes: {name: [x, y, width, height] relative to the board},
// strokes: {name: [true|false per point]} }, a point being on the stroke when the first <path> inside
// the element says isPointInStroke for it, in the path's own user space.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const [file, pointsFile] = process.argv.slice(2);
const points = JSON.parse(readFileSync(pointsFile, 'utf8'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.setContent(readFileSync(file, 'utf8'));
  const out = await page.evaluate((points) => {
    const board = document.querySelector('[data-box="board"]').getBoundingClientRect();
    const boxes = {};
    for (const element of document.querySelectorAll('[data-box]')) {
      const r = element.getBoundingClientRect();
      boxes[element.dataset.box] = [r.x - board.x, r.y - board.y, r.width, r.height];
    }
    const strokes = {};
    for (const [name, list] of Object.entries(points)) {
      const path = document.querySelector(`[data-box="${name}"] path`);
      if (!path) continue;
      const toUser = path.getScreenCTM().inverse();
      strokes[name] = list.map(([x, y]) =>
        path.isPointInStroke(new DOMPoint(board.x + x, board.y + y).matrixTransform(toUser)));
    }
    return { boxes, strokes };
  }, points);
  process.stdout.write(JSON.stringify(out));
} finally {
  await browser.close();
}
