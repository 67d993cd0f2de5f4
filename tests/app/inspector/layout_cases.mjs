// The Layout section's rows: every sizing choice on each axis under a block, a flex row, a flex column
// and a grid parent; the nine cells on a row and a column; each flow; split padding. `keeps` names
// probes whose border box must not change; `size` gives [width, height] (null: not checked) of a probe.
const SIZING_PARENTS = [['block', 'bkid'], ['row', 'rkid'], ['col', 'ckid'], ['grid', 'gkid']];
// What Fill and Hug must give, where the parent decides it plainly.
const SIZES = {
  'bkid w Fill': [280, null], 'bkid w Hug': [52, null],
  'rkid w Fill': [240, null], 'rkid w Hug': [34, null], 'rkid h Fill': [null, 80], 'rkid h Hug': [null, 22],
  'ckid h Fill': [null, 180], 'ckid h Hug': [null, 22], 'ckid w Fill': [200, null], 'ckid w Hug': [34, null],
  'gkid w Fill': [100, null], 'gkid w Hug': [34, null],
};
export const LAYOUT_CASES = [];
for (const [parent, kid] of SIZING_PARENTS) {
  for (const axis of ['w', 'h']) {
    ['Fixed', 'Hug', 'Fill'].forEach((choice, i) => {
      const size = SIZES[`${kid} ${axis} ${choice}`];
      LAYOUT_CASES.push({
        name: `${choice} on the ${axis === 'w' ? 'width' : 'height'} of a child of a ${parent}`,
        fixture: 'layout.html',
        panel: true,
        steps: [`select ${kid}`, `click sizing-${axis}-${i}`],
        depth: 1,
        ...(choice === 'Fixed' ? { keeps: [kid] } : {}),
        ...(size ? { size: { [kid]: size } } : {}),
      });
    });
  }
}
LAYOUT_CASES.push({
  name: 'Fixed on a content-box node keeps its border box',
  fixture: 'layout.html',
  panel: true,
  steps: ['select cbox', 'click sizing-w-0', 'click sizing-h-0'],
  expect: { cbox: ['width: 100px', 'height: 20px'] },
  keeps: ['cbox'],
  size: { cbox: [132, 52] },
  depth: 2,
});
for (const parent of ['row', 'col']) {
  for (let y = 0; y < 3; y += 1) {
    for (let x = 0; x < 3; x += 1) {
      LAYOUT_CASES.push({
        name: `cell ${x} ${y} of a flex ${parent === 'row' ? 'row' : 'column'}`,
        fixture: 'layout.html',
        panel: true,
        steps: [`select ${parent}`, `click align-${x}-${y}`],
        depth: 1,
      });
    }
  }
}
['Stack', 'Vertical', 'Horizontal', 'Grid'].forEach((flow, i) => {
  LAYOUT_CASES.push({
    name: `the ${flow} flow on the flex row`,
    fixture: 'layout.html',
    panel: true,
    steps: ['select row', `click flow-${i}`],
    depth: 1,
  });
});
LAYOUT_CASES.push({
  name: 'split padding, side by side',
  fixture: 'layout.html',
  panel: true,
  steps: ['select bkid', 'click split-padding', 'color padding-left 20', 'color padding-top 2'],
  expect: { bkid: ['padding: 2px 6px 6px 20px'] },
  depth: 2,
});
