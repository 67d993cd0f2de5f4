// Oracle: the image processors against the package's own toProcessedHeatmap, toProcessedLiquidMetal and
// toProcessedGemSmoke running in Chromium on the same pictures (the package served from node_modules).
// Usage: node process.mjs SHADER_DRIVER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, packagePage } from './chromium.mjs';
import { encodePng } from './png.mjs';

const driver = process.argv[2];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-process-'));
const failures = [];

// Pictures: an opaque ramp, and a soft disc on a transparent ground at a few sizes.
function picture(width, height, opaque) {
  const px = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      const d = Math.hypot((x + 0.5) / width - 0.5, (y + 0.5) / height - 0.5);
      px[i] = Math.round((255 * x) / width);
      px[i + 1] = Math.round((255 * y) / height);
      px[i + 2] = 96;
      px[i + 3] = opaque ? 255 : d < 0.35 ? 255 : 0;
    }
  }
  return encodePng(px, width, height);
}
const CASES = [
  { name: 'heatmap', file: 'ramp-1000x600.png', png: picture(1000, 600, true), exact: true },
  { name: 'heatmap', file: 'disc-200x100.png', png: picture(200, 100, false), exact: false },
  { name: 'liquid-metal', file: 'disc-768x512.png', png: picture(768, 512, false), exact: true },
  { name: 'liquid-metal', file: 'disc-300x200.png', png: picture(300, 200, false), exact: false },
  { name: 'gem-smoke', file: 'disc-768x512.png', png: picture(768, 512, false), exact: false },
];

const browser = await launch();
try {
  const tab = await packagePage(browser, dir);
  for (const c of CASES) {
    fs.writeFileSync(path.join(dir, c.file), c.png);
    const ours = path.join(dir, `ours-${c.name}-${c.file}`);
    execFileSync(driver, ['process', c.name, path.join(dir, c.file), ours]);
    const fn = { heatmap: 'toProcessedHeatmap', 'liquid-metal': 'toProcessedLiquidMetal', 'gem-smoke': 'toProcessedGemSmoke' }[c.name];
    const result = await tab.evaluate(async ([fnName, file, oursFile]) => {
      const S = await import('/dist/index.js');
      const processed = await S[fnName](`/${file}`);
      const blob = processed.pngBlob ?? processed.blob;
      const read = async (source) => {
        const bitmap = await createImageBitmap(source, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = canvas.getContext('2d');
        g.drawImage(bitmap, 0, 0);
        return { width: bitmap.width, height: bitmap.height, data: g.getImageData(0, 0, bitmap.width, bitmap.height).data };
      };
      const theirs = await read(blob);
      const mine = await read(await (await fetch(`/${oursFile}`)).blob());
      if (theirs.width !== mine.width || theirs.height !== mine.height) return { size: `${mine.width}x${mine.height}, the package ${theirs.width}x${theirs.height}` };
      let maxDiff = 0, sum = 0, se = 0, shape = 0, green = 0;
      for (let i = 0; i < mine.data.length; i += 4) {
        for (let ch = 0; ch < 3; ++ch) {
          const d = Math.abs(mine.data[i + ch] - theirs.data[i + ch]);
          maxDiff = Math.max(maxDiff, d);
          sum += d;
        }
        if (theirs.data[i + 1] > 0) { se += (mine.data[i] - theirs.data[i]) ** 2; ++shape; }
        green = Math.max(green, Math.abs(mine.data[i + 1] - theirs.data[i + 1]));
      }
      return { maxDiff, mean: sum / (mine.data.length * 0.75), green,
        psnr: shape ? 10 * Math.log10((255 * 255) / Math.max(se / shape, 1e-9)) : Infinity };
    }, [fn, c.file, path.basename(ours)]);
    const where = `${c.name} of ${c.file}`;
    if (result.size) {
      failures.push(`${where}: ${result.size}`);
      continue;
    }
    const { maxDiff, mean, psnr, green } = result;
    console.log(`${where}: max ${maxDiff}, mean ${mean.toFixed(3)}, red PSNR over the shape ${psnr.toFixed(1)} dB, green max ${green}`);
    if (c.exact && maxDiff > 1) failures.push(`${where}: channels differ by up to ${maxDiff}`);
    if (!c.exact && c.name === 'heatmap' && mean > 1) failures.push(`${where}: mean difference ${mean.toFixed(3)}`);
    if (!c.exact && c.name !== 'heatmap' && (psnr < 30 || green > 1)) failures.push(`${where}: PSNR ${psnr.toFixed(1)} dB, green ${green}`);
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
