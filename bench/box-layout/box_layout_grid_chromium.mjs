// Chromium's style-and-layout time for the grid trees of box_layout_grid.cpp (same recipes, same 31-bit
// LCG, so the same trees), to compare the engine with.
//
// Usage: node bench/box-layout/box_layout_grid_chromium.mjs [repetitions]
//        node bench/box-layout/box_layout_grid_chromium.mjs --ours build/bench/bench-box_layout_grid \
//             [rounds] [repetitions]
// The first prints one line per shape and size: full layout and one-leaf relayout, medians in milliseconds.
// The second times the engine's benchmark program beside Chromium, in turns, and prints their ratios (see
// chromium_timing.mjs).
import { runShapes } from '../support/chromium_timing.mjs';

// The generators, as page-side source (lcg() comes from chromium_timing.mjs): they build the DOM directly.
const generators = String.raw`
function makeTree(shape, n) {
  const counter = { nodes: 0, leaves: [] };
  const leaf = (rng) => {
    const el = document.createElement('div');
    const w = 10 + rng.below(41), h = 10 + rng.below(21);
    let css = 'width:' + w + 'px;height:' + h + 'px';
    if (rng.below(4) === 0) css += ';grid-column:span 2';
    el.style.cssText = css;
    counter.nodes++; counter.leaves.push(el);
    return el;
  };
  const container = (css, children) => {
    const el = document.createElement('div');
    el.style.cssText = css;
    for (const c of children) el.appendChild(c);
    counter.nodes++;
    return el;
  };
  const grid = (columns) => 'display:grid;gap:4px;grid-template-columns:' + columns;
  let top;
  if (shape === 'gallery') {
    const rng = lcg(1), items = [];
    while (counter.nodes + 1 < n) items.push(leaf(rng));
    top = container(grid('repeat(auto-fill, minmax(100px, 1fr))') + ';width:1000px', items);
  } else if (shape === 'dashboard') {
    const rng = lcg(2), panels = [];
    while (counter.nodes + 32 <= n) {
      const items = [];
      for (let i = 0; i < 30; i++) items.push(leaf(rng));
      panels.push(container(grid('200px 1fr auto'), items));
    }
    top = container('display:flex;flex-direction:column;width:1000px', panels);
  } else {
    const rng = lcg(3);
    const templates = ['1fr 1fr', 'auto 1fr', 'repeat(3, 50px)', 'minmax(0, 1fr) 2fr auto'];
    const node = (depth, end) => {
      if (depth >= 6 || counter.nodes + 10 > end || rng.below(10) < 3) return leaf(rng);
      const count = 2 + rng.below(8);
      const flex = rng.below(4) === 0;
      const kind = rng.below(4);
      const children = [];
      for (let i = 0; i < count; i++) children.push(node(depth + 1, end));
      return container(flex ? 'display:flex;flex-wrap:wrap' : grid(templates[kind]), children);
    };
    const tops = [];
    while (counter.nodes + 10 < n) tops.push(node(1, n - 1));
    top = container(grid('1fr 1fr') + ';width:1000px', tops);
  }
  return { top, nodes: counter.nodes, leaves: counter.leaves };
}
`;

await runShapes(generators, ['gallery', 'dashboard', 'mixed'], process.argv.slice(2));
