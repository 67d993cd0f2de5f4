// The Stroke and Vector sections' rows for oracle.mjs (`node oracle.mjs SCRIPT DATA stroke`): every border
// style on one to four sides, outlines with offsets, a removed border, dashed and arrowed vectors; each
// written declaration taken by Chromium's `style.setProperty`, each picture against Chromium's screenshot
// of the export.
const PAINT = { threshold: 0.1, share: 0.01 };
// librsvg and Skia anti-alias the edge pixels of a diagonal stroke differently by up to a quarter; past
// that threshold a dashed 2 px line differs in 30 of its 6,800 pixels, an arrowed one in 4.
const VECTOR_PAINT = { threshold: 0.25, share: 0.01 };
const STYLES = ['Solid', 'Dashed', 'Dotted', 'Double', 'Groove', 'Ridge', 'Inset', 'Outset'];

// A white box inside a padded frame, so that an outline outside the box is still in the layer's picture.
const framed = (style) =>
  '<div data-probe="frame" style="width: 200px; height: 120px; padding: 20px; background-color: #FFFFFF">' +
  `<div data-probe="box" style="width: 160px; height: 80px; background-color: #F4F4F5${style}"></div></div>`;

// How the sides come to be: all four as added, one by the sides popup, two or three by the side Fields.
const SIDES = {
  4: [],
  1: ['pick border-sides Top'],
  3: ['pick border-sides Custom', 'color border-left-width 0'],
  2: ['pick border-sides Custom', 'color border-left-width 0', 'color border-bottom-width 0'],
};
const SIDE_STEPS = { 4: 0, 1: 1, 3: 1, 2: 2 };

export const STROKE_CASES = [];
for (const style of STYLES) {
  for (const sides of [1, 2, 3, 4]) {
    STROKE_CASES.push({
      name: `a ${style.toLowerCase()} border on ${sides} side${sides > 1 ? 's' : ''}`,
      panel: true,
      html: framed(''),
      steps: ['select box', 'click add-stroke', 'menu Border', `pick border-style ${style}`, 'color border-width 8',
        'color stroke #3366FF', ...SIDES[sides]],
      // The dump folds uniform sides into `border`.
      expect: { box: [style.toLowerCase()] },
      // Solid is already the added border's style: picking it makes no step.
      depth: (style === 'Solid' ? 3 : 4) + SIDE_STEPS[sides],
      paint: PAINT,
    });
  }
}
for (const offset of [0, 6, -4]) {
  STROKE_CASES.push({
    name: `a dashed outline at an offset of ${offset}`,
    panel: true,
    html: framed(''),
    steps: ['select box', 'click add-stroke', 'menu Outline', 'pick outline-style Dashed', 'color outline-width 3',
      `color outline-offset ${offset}`],
    expect: { box: ['outline-style: dashed', 'outline-width: 3px'] },
    depth: offset === 2 ? 3 : 4,
    paint: PAINT,
  });
}
STROKE_CASES.push({
  name: 'a removed border',
  panel: true,
  html: framed('; border: 6px solid #FF0000'),
  steps: ['select box', 'click remove-border'],
  expect: { box: ['border-width: 0px'] },
  depth: 1,
  paint: PAINT,
});

// A vector line from (0, 0) to (160, 40) with a 2 px black stroke, as the pen leaves it.
const line = (attributes) =>
  `<svg data-probe="line" data-vector="1" viewBox="-1 -1 162 42" fill="none" stroke="#000000" stroke-width="2"${attributes} ` +
  'style="width: 162px; height: 42px"><path d="M0 0L160 40"/></svg>';
const VECTORS = [
  ['dashed', ['pick vector-dash Dashed']],
  ['dotted', ['pick vector-dash Dotted']],
  ['arrowed at its end', ['pick vector-end Arrow']],
  ['arrowed at both ends', ['pick vector-start Arrow', 'pick vector-end Arrow']],
  ['dashed, 6 px wide and arrowed', ['color vector-stroke-width 6', 'pick vector-dash Dashed', 'pick vector-end Arrow']],
];
for (const [what, steps] of VECTORS) {
  STROKE_CASES.push({
    name: `a vector ${what}`,
    panel: true,
    html: line(''),
    steps: ['select line', ...steps],
    attributes: true,
    depth: steps.length,
    paint: VECTOR_PAINT,
  });
}
