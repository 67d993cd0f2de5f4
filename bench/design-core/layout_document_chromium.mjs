// Chromium's side of bench-layout_document: reads {"documents": {name: html}, "points": [[x, y], ...],
// "edits": {name: [id, property, value]}, "edit_runs": {name: {run: [kind, id, ...]}}} from the file named
// on the command line and prints, per
// document, the medians in milliseconds of the style recalculation and layout of the whole document
// ("full": the document's HTML inserted into the page and its layout forced), of the relayout after one
// edit ("relayout": the element of the edit's data-bench-id changed and the layout forced), and of
// elementFromPoint at every point ("hits"), and of each of the document's edit runs ("runs": {run: ms}):
// "style" sets a property to one value and the other in turn, "insert" adds HTML at the end of the element
// (removed again untimed), "delete" removes HTML added untimed, "move" moves the element to the front of
// another and back in turn, each followed by a forced layout. The page has the stored HTML form's base style sheet.
import { readFileSync } from 'node:fs';

import { baseDocument, runPage } from '../../tests/design-core/oracle/chromium_page.mjs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
await runPage({}, async (page) => {
  await page.setContent(baseDocument(`html{font-family:'DejaVu Sans'}`, '<div id="host"></div>'));
  const out = {};
  for (const [name, html] of Object.entries(input.documents)) {
    out[name] = await page.evaluate(({ html, points, edit, runs }) => {
      const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
      const host = document.getElementById('host');
      const full = [];
      for (let i = 0; i < 5; i++) {
        host.innerHTML = '';
        void host.offsetHeight;
        const t0 = performance.now();
        host.innerHTML = html;
        void host.offsetHeight;
        full.push(performance.now() - t0);
      }
      const relayout = [];
      if (edit) {
        const el = host.querySelector(`[data-bench-id="${edit[0]}"]`);
        for (let i = 0; i < 21; i++) {
          const t0 = performance.now();
          el.style.setProperty(edit[1], i % 2 ? edit[2] : edit[3]);
          void host.offsetHeight;
          relayout.push(performance.now() - t0);
        }
      }
      const hits = [];
      for (let r = 0; r < 5; r++) {
        const t0 = performance.now();
        for (const [x, y] of points) document.elementFromPoint(x, y);
        hits.push(performance.now() - t0);
      }
      const timed = {};
      for (const [run, [kind, id, a, b, c]] of Object.entries(runs || {})) {
        const el = host.querySelector(`[data-bench-id="${id}"]`);
        const home = el.parentNode;
        const after = el.nextSibling;
        const other = kind === 'move' ? host.querySelector(`[data-bench-id="${a}"]`) : null;
        const times = [];
        for (let i = 0; i < 21; i++) {
          if (kind === 'delete') {
            el.insertAdjacentHTML('beforeend', a);
            void host.offsetHeight;
          }
          const t0 = performance.now();
          if (kind === 'style') el.style.setProperty(a, i % 2 ? c : b);
          else if (kind === 'insert') el.insertAdjacentHTML('beforeend', a);
          else if (kind === 'delete') el.lastElementChild.remove();
          else if (i % 2) home.insertBefore(el, after);
          else other.insertBefore(el, other.firstChild);
          void host.offsetHeight;
          times.push(performance.now() - t0);
          if (kind === 'insert') {
            el.lastElementChild.remove();
            void host.offsetHeight;
          }
        }
        timed[run] = median(times);
      }
      return { full: median(full), relayout: edit ? median(relayout) : null, hits: median(hits), runs: timed };
    }, { html, points: input.points, edit: input.edits[name], runs: input.edit_runs?.[name] });
  }
  return out;
});
