// Chromium's style-and-layout time for the flex trees of box_layout_flex.cpp (same recipes, same 31-bit
// LCG, so the same trees), to compare the engine with.
//
// Usage: node bench/box-layout/box_layout_flex_chromium.mjs [repetitions]
//        node bench/box-layout/box_layout_flex_chromium.mjs --ours build/bench/bench-box_layout_flex \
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

await runShapes(generators, ['wide', 'deep', 'mixed'], process.argv.slice(2));
