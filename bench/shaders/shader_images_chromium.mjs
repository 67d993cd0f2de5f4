// The package's own processors in Chromium, the peer of bench-shader_images: prints "NAME MS" lines
// (median of three runs) for a 4000 × 3000 photo-like picture through toProcessedHeatmap and a 300 × 200
// picture and a 300 × 200 SVG logo (the benchmark's own) through toProcessedLiquidMetal.
import { launch, packagePage } from '../../tests/shaders/oracle/chromium.mjs';

const browser = await launch();
try {
  const tab = await packagePage(browser);
  const times = await tab.evaluate(async () => {
    const S = await import('/dist/index.js');
    const picture = async (w, h, opaque) => {
      const c = new OffscreenCanvas(w, h);
      const g = c.getContext('2d');
      const grad = g.createLinearGradient(0, 0, w, h);
      grad.addColorStop(0, '#345');
      grad.addColorStop(1, '#fc8');
      g.fillStyle = grad;
      if (opaque) g.fillRect(0, 0, w, h);
      else { g.beginPath(); g.ellipse(w / 2, h / 2, w * 0.35, h * 0.35, 0, 0, 2 * Math.PI); g.fill(); }
      return URL.createObjectURL(await c.convertToBlob({ type: 'image/png' }));
    };
    const median = async (fn) => {
      const t = [];
      for (let i = 0; i < 3; ++i) { const s = performance.now(); await fn(); t.push(performance.now() - s); }
      return t.sort((a, b) => a - b)[1];
    };
    const logo = URL.createObjectURL(new Blob([
      '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">' +
      '<circle cx="80" cy="100" r="60" fill="none" stroke="#000" stroke-width="24"/>' +
      '<rect x="160" y="40" width="30" height="120" rx="8"/>' +
      '<path d="M210 160 C230 40 290 40 290 160 Z"/></svg>'], { type: 'image/svg+xml' }));
    const photo = await picture(4000, 3000, true);
    const raster = await picture(300, 200, false);
    return { heatmap: await median(() => S.toProcessedHeatmap(photo)), 'liquid-metal': await median(() => S.toProcessedLiquidMetal(raster)),
      'liquid-metal-svg': await median(() => S.toProcessedLiquidMetal(logo)) };
  });
  for (const [name, ms] of Object.entries(times)) console.log(`${name} ${ms.toFixed(1)}`);
} finally {
  await browser.close();
}
