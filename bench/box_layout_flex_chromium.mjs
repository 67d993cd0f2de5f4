// Chromium's style-and-layout time for the flex trees of bench/box_layout_flex.cpp (same recipes, same 31-bit
// LCG, so the same trees), to compare the engine with.
//
// Usage: node bench/box_layout_flex_chromium.mjs [repetitions]
// For each shape and size: full = style recalculation and layout of the whole tree (the tree is taken out of
// display: none and its layout forced); relayout = one leaf's width changed and the layout forced again.
// Prints one line per case with the median of the repetitions in milliseconds.
import { chromium } from 'playwright-core';

const repetitions = Number(process.argv[2] || 5);

// The generators, as page-side source: they build the DOM directly.
const generators = String.raw`
function lcg(seed) {
  let state = seed >>> 0;
  return {
    next() { state = ((Math.imul(state, 1103515245) + 12345) >>> 0) & 0x7fffffff; return state; },
    below(n) { return this.next() % n; },
  };
}
function makeTree(shape, n) {
  const counter = { nodes: 0, leaves: [] };
  const leaf = (rng) => {
    const el = document.createElement('div');
    const w = 10 + rng.below(41), h = 10 + rng.below(21), g = rng.below(2);
    el.style.cssText = 'width:' + w + 'px;height:' + h + 'px;flex-grow:' + g;
    counter.nodes++; counter.leaves.push(el);
    return el;
  };
  const container = (direction, wrap, children) => {
    const el = document.createElement('div');
    el.style.cssText = 'display:flex;flex-direction:' + direction + ';flex-wrap:' + wrap;
    for (const c of children) el.appendChild(c);
    counter.nodes++;
    return el;
  };
  const root = (direction, children) => {
    const el = container(direction, 'nowrap', children);
    el.style.width = '1000px';
    return el;
  };
  let top;
  if (shape === 'wide') {
    const rng = lcg(1), rows = [];
    while (counter.nodes + 100 <= n) {
      const items = [];
      for (let i = 0; i < 99; i++) items.push(leaf(rng));
      rows.push(container('row', 'wrap', items));
    }
    top = root('column', rows);
  } else if (shape === 'deep') {
    const rng = lcg(2), chains = [];
    while (counter.nodes + 100 <= n) {
      let inner = leaf(rng);
      for (let level = 0; level < 50; level++) {
        const d = level % 2 ? 'column' : 'row';
        const l = leaf(rng);
        inner = container(d, 'nowrap', [l, inner]);
      }
      chains.push(inner);
    }
    top = root('row', chains);
  } else {
    const rng = lcg(3);
    const node = (depth, end) => {
      if (depth >= 8 || counter.nodes + 8 > end || rng.below(10) < 3) return leaf(rng);
      const count = 2 + rng.below(5);
      const d = rng.below(2) ? 'column' : 'row';
      const w = rng.below(3) === 0 ? 'wrap' : 'nowrap';
      const children = [];
      for (let i = 0; i < count; i++) children.push(node(depth + 1, end));
      return container(d, w, children);
    };
    const tops = [];
    while (counter.nodes + 8 < n) tops.push(node(1, n - 1));
    top = root('row', tops);
  }
  return { top, nodes: counter.nodes, leaves: counter.leaves };
}
`;

const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
await page.setContent(`<!doctype html><html><head><style>html,body{margin:0}
#host div { box-sizing: border-box; }</style></head><body><div id="host" style="display:none"></div></body></html>`);
await page.addScriptTag({ content: generators });

const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
for (const shape of ['wide', 'deep', 'mixed']) {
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
