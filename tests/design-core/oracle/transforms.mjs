// Transform oracle: for each case of a JSON file (argv[2]) lays out one absolutely positioned box in
// headless Chromium with the given transform declarations and prints, one line per case,
//   <index> <a> <b> <c> <d> <e> <f> <left> <top> <width> <height>
// or "<index> none <left> <top> <width> <height>": the matrix of getComputedStyle(box).transform (the
// 2-D part of a matrix3d) and the box's getBoundingClientRect(), which includes the individual
// translate/rotate/scale properties and the transform origin.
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
  const page = await browser.newPage({ viewport: { width: input.viewport[0], height: input.viewport[1] } });
  await page.setContent('<!doctype html><html style="font-size:16px"><body style="margin:0"></body></html>');
  const lines = await page.evaluate((input) => {
    const out = [];
    input.cases.forEach((c, i) => {
      const box = document.createElement('div');
      box.style.cssText = `position:absolute;box-sizing:border-box;font-size:16px;left:${input.box[0]}px;` +
        `top:${input.box[1]}px;width:${input.box[2]}px;height:${input.box[3]}px`;
      for (const [name, value] of Object.entries(c)) box.style.setProperty(name, value);
      document.body.appendChild(box);
      const t = getComputedStyle(box).transform;
      const r = box.getBoundingClientRect();
      let m = 'none';
      const nums = t === 'none' ? null : t.slice(t.indexOf('(') + 1, t.lastIndexOf(')')).split(',').map(Number);
      if (nums && nums.length === 6) m = nums.join(' ');
      if (nums && nums.length === 16) m = [nums[0], nums[1], nums[4], nums[5], nums[12], nums[13]].join(' ');
      out.push(`${i} ${m} ${r.left} ${r.top} ${r.width} ${r.height}`);
      box.remove();
    });
    return out;
  }, input);
  process.stdout.write(lines.join('\n') + '\n');
} finally {
  await browser.close();
}
