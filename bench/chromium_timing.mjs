// What the Chromium timing scripts share: one headless browser, and the timing loop for generated trees.
import { chromium } from 'playwright-core';

export async function launchChromium() {
  return chromium.launch({
    executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

// The page-side generator the benchmarks' trees are built with: the same 31-bit LCG as the C++ benchmarks'.
const lcgSource = String.raw`
function lcg(seed) {
  let state = seed >>> 0;
  return {
    next() { state = ((Math.imul(state, 1103515245) + 12345) >>> 0) & 0x7fffffff; return state; },
    below(n) { return this.next() % n; },
  };
}
`;

// Times Chromium on the trees of `generators` (page-side source defining makeTree(shape, n), which returns
// { top, nodes, leaves }, and may call lcg(seed)). For each shape and size: full = style recalculation and
// layout of the whole tree (the tree is taken out of display: none and its layout forced); relayout = the
// middle leaf's width changed and the layout forced again. Prints one line per case with the median of the
// repetitions in milliseconds.
export async function timeShapes(generators, shapes, repetitions) {
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  await page.setContent(`<!doctype html><html><head><style>html,body{margin:0}
#host div { box-sizing: border-box; }</style></head><body><div id="host" style="display:none"></div></body></html>`);
  await page.addScriptTag({ content: lcgSource + generators });

  const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
  for (const shape of shapes) {
    for (const n of [1000, 10000, 100000]) {
      const result = await page.evaluate(({ shape, n, repetitions }) => {
        const host = document.getElementById('host');
        host.textContent = '';
        const tree = makeTree(shape, n);
        host.appendChild(tree.top);
        const full = [], relayout = [];
        for (let r = 0; r < repetitions; r++) {
          host.style.display = 'none';
          void document.body.offsetHeight;
          const t0 = performance.now();
          host.style.display = 'block';
          void document.body.offsetHeight;
          full.push(performance.now() - t0);
          const leaf = tree.leaves[Math.floor(tree.leaves.length / 2)];
          const t1 = performance.now();
          leaf.style.width = (r % 2 ? 10 : 11) + 'px';
          void document.body.offsetHeight;
          relayout.push(performance.now() - t1);
        }
        return { nodes: tree.nodes, full, relayout };
      }, { shape, n, repetitions });
      console.log(`${shape}/${n} nodes=${result.nodes} full=${median(result.full).toFixed(2)} ms ` +
                  `relayout=${median(result.relayout).toFixed(3)} ms`);
    }
  }
  await browser.close();
}
