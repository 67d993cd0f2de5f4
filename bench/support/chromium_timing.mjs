// What the Chromium timing scripts share: one headless browser, and the timing loop for generated trees.
import { execFileSync } from 'node:child_process';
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

// A headless page holding the generators of `generators` (page-side source defining makeTree(shape, n), which
// returns { top, nodes, leaves }, and may call lcg(seed)).
async function openTimingPage(generators) {
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  await page.setContent(`<!doctype html><html><head><style>html,body{margin:0}
#host div { box-sizing: border-box; }</style></head><body><div id="host" style="display:none"></div></body></html>`);
  await page.addScriptTag({ content: lcgSource + generators });
  return { browser, page };
}

const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

// Chromium's times for one tree: full = style recalculation and layout of the whole tree (the tree is taken
// out of display: none and its layout forced); relayout = the middle leaf's width changed and the layout
// forced again. Medians of the repetitions, in milliseconds.
async function timeCase(page, shape, n, repetitions) {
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
  return { nodes: result.nodes, full: median(result.full), relayout: median(result.relayout) };
}

// Drops the tree of `n` nodes and gives the browser time to finish painting and collecting it, so that it
// takes no processor time from whatever is timed next.
async function settle(page, n) {
  await page.evaluate(() => {
    document.getElementById('host').textContent = '';
    void document.body.offsetHeight;
  });
  await new Promise((resolve) => setTimeout(resolve, 200 + n / 40));
}

const sizes = [1000, 10000, 100000];

// Times Chromium on the trees of `generators` for each shape and size. Prints one line per case.
export async function timeShapes(generators, shapes, repetitions) {
  const { browser, page } = await openTimingPage(generators);
  for (const shape of shapes) {
    for (const n of sizes) {
      const r = await timeCase(page, shape, n, repetitions);
      console.log(`${shape}/${n} nodes=${r.nodes} full=${r.full.toFixed(2)} ms ` +
                  `relayout=${r.relayout.toFixed(3)} ms`);
    }
  }
  await browser.close();
}

// The engine's times for one tree from its Google Benchmark program (`full_layout/SHAPE/N` and
// `one_leaf_relayout/SHAPE/N`), in milliseconds.
function timeOurs(binary, shape, n) {
  const out = execFileSync(binary, [`--benchmark_filter=^(full_layout|one_leaf_relayout)/${shape}/${n}$`,
    '--benchmark_format=json', '--benchmark_min_time=0.5'], { encoding: 'utf8', maxBuffer: 1 << 24 });
  const perMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
  const times = {};
  for (const b of JSON.parse(out).benchmarks) times[b.name.split('/')[0]] = b.real_time * perMs[b.time_unit];
  return { full: times.full_layout, relayout: times.one_leaf_relayout };
}

// The engine beside Chromium on the same trees, taken in turns `rounds` times for each case so that a machine
// whose speed drifts slows both alike: per case, the medians of each side's times and of the ratios of the
// rounds (ours / Chromium), with the lowest and highest ratio.
export async function compareShapes(generators, shapes, binary, rounds, repetitions) {
  const { browser, page } = await openTimingPage(generators);
  const describe = (ours, theirs) => {
    const ratios = ours.map((t, i) => t / theirs[i]);
    return `ours ${median(ours).toFixed(3)} ms, Chromium ${median(theirs).toFixed(3)} ms, ` +
           `ratio ${median(ratios).toFixed(3)} (${Math.min(...ratios).toFixed(3)}-${Math.max(...ratios).toFixed(3)})`;
  };
  for (const shape of shapes) {
    for (const n of sizes) {
      const ours = { full: [], relayout: [] }, theirs = { full: [], relayout: [] };
      for (let k = 0; k < rounds; k++) {
        const c = await timeCase(page, shape, n, repetitions);
        await settle(page, n);
        const o = timeOurs(binary, shape, n);
        for (const kind of ['full', 'relayout']) {
          theirs[kind].push(c[kind]);
          ours[kind].push(o[kind]);
        }
      }
      console.log(`${shape}/${n} full: ${describe(ours.full, theirs.full)}`);
      console.log(`${shape}/${n} relayout: ${describe(ours.relayout, theirs.relayout)}`);
    }
  }
  await browser.close();
}

// The command line of the shape scripts: `[repetitions]` times Chromium alone; `--ours BINARY [rounds]
// [repetitions]` times the engine's benchmark program beside it.
export async function runShapes(generators, shapes, args) {
  if (args[0] === '--ours') {
    await compareShapes(generators, shapes, args[1], Number(args[2] || 5), Number(args[3] || 5));
  } else {
    await timeShapes(generators, shapes, Number(args[0] || 5));
  }
}

// The median milliseconds Chromium takes to parse `html` into a fresh document of a same-origin frame
// (document.open, write, close) and compute the style of the whole document (a computed value of its
// last element), over `rounds` rounds after `warmup` discarded ones. `page` is a playwright page.
export async function timeParseAndStyle(page, html, rounds = 15, warmup = 3) {
  await page.setContent('<!doctype html><iframe id="f" style="width:1440px;height:900px"></iframe>');
  const times = await page.evaluate(({ html, rounds, warmup }) => {
    const frame = document.getElementById('f');
    const out = [];
    for (let r = 0; r < rounds; r++) {
      const t0 = performance.now();
      const doc = frame.contentDocument;
      doc.open();
      doc.write(html);
      doc.close();
      const all = doc.getElementsByTagName('*');
      void frame.contentWindow.getComputedStyle(all[all.length - 1]).color;
      const ms = performance.now() - t0;
      if (r >= warmup) out.push(ms);
    }
    return out;
  }, { html, rounds, warmup });
  return median(times);
}

export { median };
