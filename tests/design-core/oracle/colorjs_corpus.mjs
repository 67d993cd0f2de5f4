// Writes a generated corpus of CSS colours with colorjs.io's answer for each, for the colour oracle
// test to compare against. One line per case, tab-separated:
//
//   kind  css-text  r  g  b  alpha
//
// where r, g, b are colorjs.io's sRGB coordinates (not clamped, not gamut mapped) and alpha its alpha.
// The corpus is fixed by the seed below, so every run asks the same questions.
//
// Usage: node colorjs_corpus.mjs [output-file]   (standard output without one)

import Color from "colorjs.io";
import { writeFileSync } from "node:fs";

// mulberry32: a small deterministic generator.
let seed = 0x5eed_c010;
function random() {
	seed = (seed + 0x6d2b79f5) | 0;
	let t = seed;
	t = Math.imul(t ^ (t >>> 15), t | 1);
	t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
	return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (lo, hi) => lo + (hi - lo) * random();
const pick = list => list[Math.floor(random() * list.length)];
// Every number is rounded before both sides see it, so both read the same value.
const fixed = (x, digits) => Number(x.toFixed(digits));

// Our space names, colorjs.io's ids, and how a colour in the space is written in CSS.
// "--rec2020-oetf" is colorjs.io's rec2020 with the BT.2020 transfer function that CSS uses; its
// plain "rec2020" uses the BT.1886 display gamma.
const SPACES = [
	{ css: "srgb", id: "srgb", range: [[-0.2, 1.2], [-0.2, 1.2], [-0.2, 1.2]], digits: 5 },
	{ css: "srgb-linear", id: "srgb-linear", range: [[-0.1, 1.1], [-0.1, 1.1], [-0.1, 1.1]], digits: 5 },
	{ css: "display-p3", id: "p3", range: [[-0.1, 1.1], [-0.1, 1.1], [-0.1, 1.1]], digits: 5 },
	{ css: "a98-rgb", id: "a98rgb", range: [[-0.1, 1.1], [-0.1, 1.1], [-0.1, 1.1]], digits: 5 },
	{ css: "prophoto-rgb", id: "prophoto", range: [[-0.1, 1.1], [-0.1, 1.1], [-0.1, 1.1]], digits: 5 },
	{ css: "rec2020", id: "--rec2020-oetf", range: [[-0.1, 1.1], [-0.1, 1.1], [-0.1, 1.1]], digits: 5 },
	{ css: "xyz-d50", id: "xyz-d50", range: [[0, 1], [0, 1], [0, 1]], digits: 5 },
	{ css: "xyz-d65", id: "xyz-d65", range: [[0, 1], [0, 1], [0, 1]], digits: 5 },
	{ css: "lab", id: "lab", range: [[0, 100], [-125, 125], [-125, 125]], digits: 3 },
	{ css: "lch", id: "lch", range: [[0, 100], [0, 150], [0, 360]], digits: 3 },
	{ css: "oklab", id: "oklab", range: [[0, 1], [-0.4, 0.4], [-0.4, 0.4]], digits: 5 },
	{ css: "oklch", id: "oklch", range: [[0, 1], [0, 0.4], [0, 360]], digits: 5 },
	{ css: "hsl", id: "hsl", range: [[0, 360], [0, 100], [0, 100]], digits: 3 },
	{ css: "hwb", id: "hwb", range: [[0, 360], [0, 100], [0, 100]], digits: 3 },
];
const POLAR = new Set(["lch", "oklch", "hsl", "hwb"]);
const HUE_METHODS = ["shorter", "longer", "increasing", "decreasing"];

// The CSS text of a colour given in colorjs.io's units.
function cssOf(space, coords, alpha) {
	const [c1, c2, c3] = coords;
	const a = alpha === 1 && random() < 0.5 ? "" : ` / ${alpha}`;
	switch (space.css) {
		case "lab":
		case "lch":
		case "oklab":
		case "oklch":
			return `${space.css}(${c1} ${c2} ${c3}${a})`;
		case "hsl":
		case "hwb":
			return `${space.css}(${c1} ${c2}% ${c3}%${a})`;
		case "srgb":
			if (random() < 0.5) {
				return `rgb(${fixed(c1 * 255, 3)} ${fixed(c2 * 255, 3)} ${fixed(c3 * 255, 3)}${a})`;
			}
		// fall through: color(srgb ...)
		default:
			return `color(${space.css === "xyz-d65" && random() < 0.5 ? "xyz" : space.css} ${c1} ${c2} ${c3}${a})`;
	}
}

function randomAlpha() {
	return random() < 0.5 ? 1 : fixed(random(), 3);
}

const lines = [];
function emit(kind, css, color) {
	const srgb = color.to("srgb");
	const known = v => (v === null || Number.isNaN(v) ? 0 : v);
	lines.push([kind, css, ...srgb.coords.map(known), known(srgb.alpha)].join("\t"));
}

// Named colours: every keyword colorjs.io knows, which is the CSS list.
for (const name of Object.keys((await import("colorjs.io/src/keywords.js")).default)) {
	emit("named", name, new Color(name));
}
emit("named", "transparent", new Color("transparent"));

// Hexadecimal forms.
for (let i = 0; i < 60; i++) {
	const digits = pick([3, 4, 6, 8]);
	let hex = "#";
	for (let d = 0; d < digits; d++) hex += pick("0123456789abcdefABCDEF".split(""));
	emit("hex", hex, new Color(hex));
}

// Legacy comma forms.
for (let i = 0; i < 30; i++) {
	const [r, g, b] = [0, 0, 0].map(() => Math.floor(between(0, 256)));
	const a = fixed(random(), 2);
	emit("legacy", `rgba(${r}, ${g}, ${b}, ${a})`, new Color("srgb", [r / 255, g / 255, b / 255], a));
	const [h, s, l] = [fixed(between(0, 360), 2), fixed(between(0, 100), 2), fixed(between(0, 100), 2)];
	emit("legacy", `hsla(${h}, ${s}%, ${l}%, ${a})`, new Color("hsl", [h, s, l], a));
}

// Conversion of every space to sRGB.
for (const space of SPACES) {
	for (let i = 0; i < 80; i++) {
		const coords = space.range.map(([lo, hi]) => fixed(between(lo, hi), space.digits));
		const alpha = randomAlpha();
		emit(`convert ${space.css}`, cssOf(space, coords, alpha), new Color(space.id, coords, alpha));
	}
}

// Mixing inputs: colours inside the sRGB gamut, written in any space; exact greys only as hex.
function mixInput() {
	const alpha = random() < 0.7 ? 1 : fixed(random(), 2);
	if (random() < 0.1) {
		const grey = pick(["#ffffff", "#000000", "#808080", "#333333"]);
		return { css: grey, color: new Color(grey) };
	}
	let rgb;
	do {
		rgb = [0, 0, 0].map(() => fixed(random(), 4));
	} while (Math.max(...rgb) - Math.min(...rgb) < 0.1);  // no near-greys: see the test's notes
	const space = pick(SPACES.filter(s => !s.css.startsWith("xyz")));
	const coords = new Color("srgb", rgb).to(space.id).coords.map(v => fixed(v, 6));
	return { css: cssOf(space, coords, alpha), color: new Color(space.id, coords, alpha) };
}

for (let i = 0; i < 700; i++) {
	const space = pick(SPACES);
	const hue = POLAR.has(space.css) && random() < 0.6 ? pick(HUE_METHODS) : null;
	const a = mixInput();
	const b = mixInput();
	let p1 = random() < 0.5 ? Math.round(between(0, 100)) : null;
	let p2 = random() < 0.5 ? Math.round(between(0, 100)) : null;
	if (p1 === 0 && p2 === 0) p2 = 50;

	// css-color-5 §2.1: normalising the percentages.
	let w = 0.5, s = 1;
	if (p1 !== null && p2 !== null) {
		s = (p1 + p2) / 100;
		w = p2 / 100;
	}
	else if (p1 !== null) {
		w = 1 - p1 / 100;
		s = p1 / 100 + w;
	}
	else if (p2 !== null) {
		w = p2 / 100;
		s = 1;
	}

	const part = (c, p) => (p === null ? c.css : random() < 0.5 ? `${c.css} ${p}%` : `${p}% ${c.css}`);
	const method = hue ? ` ${hue} hue` : "";
	const css = `color-mix(in ${space.css}${method}, ${part(a, p1)}, ${part(b, p2)})`;
	const mixed = Color.mix(a.color, b.color, w / s, {
		space: space.id,
		hue: hue ?? "shorter",
		premultiplied: true,
	});
	mixed.alpha = mixed.alpha * Math.min(s, 1);
	emit(`mix ${space.css}${method}`, css, new Color(mixed.space, mixed.coords, mixed.alpha));
}

const text = lines.join("\n") + "\n";
if (process.argv[2]) {
	writeFileSync(process.argv[2], text);
}
else {
	process.stdout.write(text);
}
