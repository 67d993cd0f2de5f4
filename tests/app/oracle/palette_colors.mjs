// The interface palette's colours as colorjs.io reads their HSLA texts: one line a colour, "mode role r g
// b a" (sRGB channels 0..1), for PaletteOracle to hold our theme against. The hexadecimal values the
// window's views are drawn to are checked here too, so the two tables cannot disagree.
//
//   node palette_colors.mjs OUT.tsv
import fs from 'node:fs';
import Color from 'colorjs.io';

const black = (a) => `hsla(0, 0%, 0%, ${a})`;
const white = (a) => `hsla(0, 0%, 100%, ${a})`;
const darkText = 'hsla(240, 1.32%, 93%, 1)';

// [role, light, dark]; null where the palette leaves the kit's value.
const THEME = [
  ['accent', 'hsla(240, 1.76%, 52%, 1)', 'hsla(240, 2.2%, 40%, 1)'],
  ['accent_foreground', white(1), white(1)],
  ['background', 'hsla(0, 0%, 100%, 1)', 'hsla(240, 3.52%, 14.5%, 1)'],
  ['foreground', 'hsla(240, 2.2%, 9%, 1)', darkText],
  ['border', 'hsla(240, 3.52%, 89%, 1)', 'hsla(240, 3.08%, 20%, 1)'],
  ['input', null, 'hsla(240, 3.08%, 25.5%, 1)'],
  ['muted', 'hsla(240, 4.4%, 95.5%, 1)', 'hsla(240, 3.52%, 17%, 1)'],
  ['muted_foreground', 'hsla(240, 2.64%, 42%, 1)', 'hsla(240, 2.2%, 64.5%, 1)'],
  ['popover', 'hsla(0, 0%, 100%, 1)', 'hsla(240, 3.08%, 15.5%, 1)'],
  ['popover_foreground', null, darkText],
  ['secondary', black(0.05), white(0.07)],
  ['secondary_hover', black(0.08), white(0.11)],
  ['secondary_active', black(0.12), white(0.15)],
  ['secondary_foreground', null, darkText],
  ['sidebar', 'hsla(240, 5.5%, 99%, 1)', 'hsla(240, 4.4%, 11.8%, 1)'],
  ['sidebar_accent', black(0.05), white(0.06)],
  ['sidebar_accent_foreground', null, darkText],
  ['sidebar_border', black(0.08), white(0.07)],
  ['sidebar_foreground', null, darkText],
  ['title_bar', 'hsla(240, 6.6%, 90%, 1)', 'hsla(240, 7.92%, 16%, 1)'],
  ['title_bar_border', black(0.08), white(0.06)],
  ['list_active', null, white(0.15)],
  ['list_hover', null, white(0.07)],
  ['group_box', black(0.035), white(0.05)],
  ['group_box_foreground', 'hsla(240, 2.2%, 9%, 1)', darkText],
];

const APP_PALETTE = [
  ['app.canvas', 'hsla(240, 3.96%, 90.5%, 1)', 'hsla(240, 3.52%, 8.8%, 1)'],
  ['app.title_bar', 'hsla(240, 6.6%, 90%, 1)', 'hsla(240, 7.92%, 16%, 1)'],
  ['app.panel', 'hsla(240, 5.5%, 99%, 1)', 'hsla(240, 4.4%, 11.8%, 1)'],
  ['app.raised', 'hsla(0, 0%, 100%, 1)', '#3B3B41'],
  ['app.highlight', black(0.08), white(0.15)],
];

// The colour roles of the window's views, by their hexadecimal values.
const HEX = [
  ['foreground', '#161617', '#EDEDED'],
  ['muted_foreground', '#68686E', '#A2A2A6'],
  ['border', '#E2E2E4', '#313135'],
  ['title_bar', '#E4E4E7', '#26262C'],
  ['sidebar', '#FCFCFD', '#1D1D1F'],
  ['popover', '#FFFFFF', '#262629'],
];

const hexOf = (text) => new Color(text).to('srgb').toString({ format: 'hex' }).toUpperCase();
let failures = 0;
for (const [role, light, dark] of HEX) {
  const row = THEME.find((r) => r[0] === role);
  for (const [mode, want, text] of [['light', light, row[1]], ['dark', dark, row[2]]]) {
    const got = hexOf(text);
    const full = got.length === 4 ? `#${[...got.slice(1)].map((c) => c + c).join('')}` : got;
    if (full !== want) {
      console.error(`${mode} ${role}: ${text} is ${full}, the views are drawn to ${want}`);
      failures++;
    }
  }
}

let out = '';
for (const [role, light, dark] of [...THEME, ...APP_PALETTE]) {
  for (const [mode, text] of [['light', light], ['dark', dark]]) {
    if (text === null) continue;
    const c = new Color(text).to('srgb');
    const [r, g, b] = c.coords.map((v) => Number(v ?? 0));
    out += `${mode}\t${role}\t${r}\t${g}\t${b}\t${c.alpha}\n`;
  }
}
fs.writeFileSync(process.argv[2], out);
process.exit(failures === 0 ? 0 : 1);
