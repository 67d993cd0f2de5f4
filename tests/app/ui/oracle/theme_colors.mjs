// Colours for the theme panel's pickers, judged by colorjs.io: COUNT chromatic sRGB colours inside the
// gamut (each channel 0.05 to 0.95, channels at least 0.15 apart), written in turn in every CSS colour
// syntax (hexadecimal, rgb() legacy and modern, hsl() legacy and modern, hwb(), lab(), lch(), oklab(),
// oklch() and color() in each predefined space but rec2020), a third of them translucent. For each, the text and
// colorjs's own reading of that text as HSL: hue as a fraction of a turn, saturation, lightness, alpha.
// Usage: node theme_colors.mjs COUNT   (prints one JSON array)
import Color from 'colorjs.io';

const count = Number(process.argv[2] ?? 2000);
let seed = 0x2545f491;
const random = () => {
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
};

const precise = { precision: 12 };
const syntaxes = [
  (c) => c.to('srgb').toString({ format: 'hex' }),
  (c) => {
    const [r, g, b] = c.to('srgb').coords.map((v) => (v * 255).toFixed(6));
    return c.alpha < 1 ? `rgba(${r}, ${g}, ${b}, ${c.alpha})` : `rgb(${r}, ${g}, ${b})`;
  },
  (c) => c.to('srgb').toString(precise),
  (c) => c.to('hsl').toString(precise),
  (c) => {
    const [h, s, l] = c.to('hsl').coords;
    return c.alpha < 1 ? `hsla(${h}, ${s}%, ${l}%, ${c.alpha})` : `hsl(${h}, ${s}%, ${l}%)`;
  },
  (c) => c.to('hwb').toString(precise),
  (c) => c.to('lab').toString(precise),
  (c) => c.to('lch').toString(precise),
  (c) => c.to('oklab').toString(precise),
  (c) => c.to('oklch').toString(precise),
  (c) => c.to('srgb-linear').toString(precise),
  (c) => c.to('p3').toString(precise),
  (c) => c.to('a98rgb').toString(precise),
  (c) => c.to('prophoto').toString(precise),
  // Not rec2020: colorjs.io 0.7 reads it with a pure 2.4 gamma, Chromium (and we) with the BT.2020
  // curve; reduced: color(rec2020 0.05 0.05 0.05) paints 27, 27, 27 in Chromium, colorjs gives 2, 2, 2.
  (c) => c.to('xyz-d65').toString(precise),
  (c) => c.to('xyz-d50').toString(precise),
];

const out = [];
while (out.length < count) {
  const rgb = [0, 1, 2].map(() => 0.05 + 0.9 * random());
  if (Math.max(...rgb) - Math.min(...rgb) < 0.15) continue;
  const alpha = out.length % 3 === 2 ? Math.round((0.1 + 0.85 * random()) * 1000) / 1000 : 1;
  const colour = new Color('srgb', rgb, alpha);
  const css = syntaxes[out.length % syntaxes.length](colour);
  const read = new Color(css);
  const [h, s, l] = read.to('hsl').coords;
  out.push({ css, h: (((h % 360) + 360) % 360) / 360, s: s / 100, l: l / 100, a: read.alpha });
}
process.stdout.write(JSON.stringify(out));
