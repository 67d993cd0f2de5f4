// The Position and Appearance sections' rows: every position mode on nested fixtures and X typed as
// 200 (boxes against Chromium's layout of the export); the rotation, each flip, opacity, a radius and
// split corners, three blend modes and every fit with two focuses (pictures against Chromium's).
export const POSITION_CASES = [];

// A positioned, bordered grandparent around a static parent with a border and margins, and children of
// each mode; an in-flow sibling after them shows where the flow closes up.
const nested = `<div data-probe="root" style="width: 420px; height: 320px; padding: 12px; background-color: #FFFFFF">
<div data-probe="gp" style="position: relative; border: 9px solid #D4D4D8; padding: 6px; height: 260px; background-color: #F4F4F5">
<div data-probe="p" style="margin: 14px 0 0 22px; border: 3px solid #A1A1AA; padding: 5px; height: 200px">
<div data-probe="flow" style="width: 60px; height: 24px; margin-left: 7px; background-color: #3B82F6"></div>
<div data-probe="rel" style="position: relative; top: 12px; left: 4px; width: 50px; height: 20px; background-color: #EF4444"></div>
<div data-probe="abs" style="position: absolute; top: 30px; left: 90px; width: 40px; height: 40px; background-color: #22C55E"></div>
<div data-probe="tail" style="width: 80px; height: 16px; background-color: #71717A"></div>
</div></div></div>`;

const MODES = ['In flow', 'Relative', 'Absolute', 'Sticky'];
// Each child's own mode changes nothing and is left out.
const OWN = { flow: 'In flow', rel: 'Relative', abs: 'Absolute' };
for (const probe of ['flow', 'rel', 'abs']) {
  for (const mode of MODES.filter((m) => m !== OWN[probe])) {
    POSITION_CASES.push({
      name: `${mode} on the ${probe} child of a static parent in a positioned grandparent`,
      html: nested,
      panel: true,
      steps: [`select ${probe}`, `pick position-mode "${mode}"`],
      // Absolute must leave the node where it was laid out.
      ...(mode === 'Absolute' ? { keeps: [probe] } : {}),
    });
  }
}
POSITION_CASES.push({
  name: 'X typed as 200 on an absolute child of a static parent',
  html: nested,
  panel: true,
  steps: ['select abs', 'click field-x', 'key secondary-a', 'type 200', 'key enter'],
  expect: { abs: ['left: 228px'] },
  depth: 1,
});
POSITION_CASES.push({
  name: 'Absolute then X 200 and Y 10 on the in-flow child',
  html: nested,
  panel: true,
  steps: ['select flow', 'pick position-mode "Absolute"', 'click field-x', 'key secondary-a', 'type 200', 'key enter',
    'click field-y', 'key secondary-a', 'type 10', 'key enter'],
  depth: 3,
});

// Children whose width followed their parent: a wrapping paragraph with padding and a content-box frame.
const filled = `<div data-probe="root" style="width: 300px; padding: 10px; position: relative; background-color: #FFFFFF">
<div data-probe="p" style="border: 3px solid #A1A1AA; padding: 4px">
<p data-probe="text" style="margin: 0 0 0 5px; padding: 6px; font-size: 14px">A line of text long enough to wrap in the box once or twice over</p>
<div data-probe="cbox" style="box-sizing: content-box; padding: 5px; border: 2px solid #71717A"><div style="height: 10px"></div></div>
</div></div>`;
for (const probe of ['text', 'cbox']) {
  POSITION_CASES.push({
    name: `Absolute on a ${probe === 'text' ? 'wrapping paragraph' : 'content-box frame'} that filled its parent`,
    html: filled,
    panel: true,
    steps: [`select ${probe}`, 'pick position-mode "Absolute"'],
    keeps: [probe],
    depth: 1,
  });
}

// A box whose corners differ, so that a turn or a flip shows.
const PAINT = { threshold: 0.1, share: 0.01 };
const marked = (style = '') => `<div data-probe="root" style="width: 200px; height: 140px; background-color: #FFFFFF; padding: 30px">
<div data-probe="box" style="width: 120px; height: 80px; background-color: #3B82F6; ${style}">
<div style="width: 30px; height: 20px; background-color: #EF4444"></div></div></div>`;
POSITION_CASES.push({
  name: 'rotate 30',
  html: marked(),
  panel: true,
  steps: ['select box', 'color rotate 30'],
  expect: { box: ['rotate: 30deg'] },
  depth: 1,
  untransformed: ['box'],
  // The turned edges are smoothed a little differently: about 1.5 % of the picture is edge.
  paint: { threshold: 0.1, share: 0.025 },
});
for (const [i, name] of [[0, 'horizontal'], [1, 'vertical']]) {
  POSITION_CASES.push({
    name: `the ${name} flip`,
    html: marked(),
    panel: true,
    steps: ['select box', `click flip-${i}`],
    expect: { box: [i === 0 ? 'scale: -1 1' : 'scale: 1 -1'] },
    depth: 1,
    paint: PAINT,
  });
}
POSITION_CASES.push({
  name: 'both flips',
  html: marked(),
  panel: true,
  steps: ['select box', 'click flip-0', 'click flip-1'],
  expect: { box: ['scale: -1 -1'] },
  depth: 2,
  paint: PAINT,
});
POSITION_CASES.push({
  name: 'opacity 50',
  html: marked(),
  panel: true,
  steps: ['select box', 'color opacity 50'],
  expect: { box: ['opacity: 0.5'] },
  depth: 1,
  paint: PAINT,
});
POSITION_CASES.push({
  name: 'radius 12',
  html: marked(),
  panel: true,
  steps: ['select box', 'color radius 12'],
  expect: { box: ['border-radius: 12px'] },
  depth: 1,
  paint: PAINT,
});
POSITION_CASES.push({
  name: 'split corners',
  html: marked(),
  panel: true,
  steps: ['select box', 'click split-radius', 'color border-top-left-radius 30', 'color border-bottom-right-radius 8'],
  depth: 2,
  paint: PAINT,
});
// A coloured box over a coloured ground, half over white.
const blended = `<div data-probe="root" style="width: 240px; height: 120px; background-color: #FFFFFF">
<div style="width: 120px; height: 120px; background-color: #F59E0B"></div>
<div data-probe="box" style="position: absolute; left: 60px; top: 20px; width: 120px; height: 80px; background-color: #3B82F6"></div></div>`;
for (const [label, value] of [['Multiply', 'multiply'], ['Screen', 'screen'], ['Difference', 'difference']]) {
  POSITION_CASES.push({
    name: `blend ${label}`,
    html: blended,
    panel: true,
    steps: ['select box', `pick blend "${label}"`],
    expect: { box: [`mix-blend-mode: ${value}`] },
    depth: 1,
    paint: PAINT,
  });
}

// A picture twice as wide as high with marked corners, in a square box: each fit, with two focuses.
const picture = 'data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40"><rect width="80" height="40" fill="#3B82F6"/>' +
  '<rect width="20" height="20" fill="#EF4444"/><rect x="60" y="20" width="20" height="20" fill="#22C55E"/></svg>');
const framed = `<div data-probe="root" style="width: 140px; height: 140px; background-color: #FFFFFF; padding: 10px">
<img data-probe="img" src="${picture}" style="display: block; width: 120px; height: 120px"></div>`;
for (const fit of ['Stretch', 'Fit', 'Crop', 'Shrink to fit', 'Original size']) {
  for (const focus of ['Left', 'Bottom']) {
    POSITION_CASES.push({
      name: `fit ${fit}, focus ${focus}`,
      html: framed,
      panel: true,
      steps: ['select img', `pick object-fit "${fit}"`, `pick object-position "${focus}"`],
      depth: 2,
      paint: PAINT,
    });
  }
}
// A focus the popup does not offer, from the document: edges with offsets.
POSITION_CASES.push({
  name: 'fit Original size under a focus of right 10px bottom 5px',
  html: framed.replace('height: 120px"', 'height: 120px; object-position: right 10px bottom 5px"'),
  panel: true,
  steps: ['select img', 'pick object-fit "Original size"'],
  expect: { img: ['object-position: right 10px bottom 5px'] },
  depth: 1,
  paint: PAINT,
});
