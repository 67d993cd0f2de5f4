// Colour oracle against headless Chromium: relative colours, channel arithmetic, color-mix() with
// missing components and hue methods, and texts that must be rejected. Chromium computes each
// colour (getComputedStyle(...).color); colorjs.io turns that serialisation into sRGB.
//
// Writes the same tab-separated lines as colorjs_corpus.mjs (kind, css, r, g, b, alpha); a text
// Chromium rejects gives kind "reject" and zeros. The corpus is fixed by the seed below.
//
// Usage: node chromium_colors.mjs [output-file]   (standard output without one)
// Needs /usr/bin/chromium and the npm packages playwright-core and colorjs.io.

import Color from "colorjs.io";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

let seed = 0xc010_0b5e;
function random() {
	seed = (seed + 0x6d2b79f5) | 0;
	let t = seed;
	t = Math.imul(t ^ (t >>> 15), t | 1);
	t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
	return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = list => list[Math.floor(random() * list.length)];
const between = (lo, hi) => lo + (hi - lo) * random();
const fixed = (x, digits) => Number(x.toFixed(digits));

// Origins: inside the sRGB gamut and away from grey (see the comparer's notes on powerless hues).
const ORIGINS = [
	"red", "teal", "rebeccapurple", "#3a7", "#c0ffee", "rgb(200 120 40)", "hsl(210 60% 45%)",
	"hwb(30 10% 20%)", "lab(60 30 -40)", "lch(55 40 300)", "oklab(0.7 -0.1 0.05)", "oklch(0.6 0.12 80)",
	"color(display-p3 0.3 0.6 0.2)", "color(srgb-linear 0.5 0.1 0.2)", "rgb(10 200 90 / 0.6)",
	"oklch(0.5 0.1 200 / 40%)",
];

// Each function with its channel keywords and a few expressions over them that stay in range.
const FUNCTIONS = [
	{ open: "rgb(", keys: ["r", "g", "b"], exprs: k => [k, `calc(${k} / 2)`, `calc(${k} * 0.8 + 20)`, `calc(255 - ${k})`, "50%", "none", "128"] },
	{ open: "hsl(", keys: ["h", "s", "l"], exprs: k => k === "h" ? ["h", "calc(h + 120)", "calc(h - 45)", "90deg", "0.25turn", "none"] : [k, `calc(${k} * 0.5)`, `calc(${k} * 0.9 + 5)`, "40%", "60"] },
	{ open: "hwb(", keys: ["h", "w", "b"], exprs: k => k === "h" ? ["h", "calc(h + 200)", "none", "1rad"] : [k, `calc(${k} / 2)`, "10%", "5"] },
	{ open: "lab(", keys: ["l", "a", "b"], exprs: k => k === "l" ? ["l", "calc(l * 0.9)", "50%", "none"] : [k, `calc(${k} * -1)`, `calc(${k} / 2)`, "20%", "-30"] },
	{ open: "lch(", keys: ["l", "c", "h"], exprs: k => k === "h" ? ["h", "calc(h + 60)", "calc(h * 2)", "120deg"] : [k, `calc(${k} * 0.7)`, "30%", "40"] },
	{ open: "oklab(", keys: ["l", "a", "b"], exprs: k => k === "l" ? ["l", "calc(l - 0.1)", "70%"] : [k, `calc(${k} * 0.5)`, "10%", "-0.05", "none"] },
	{ open: "oklch(", keys: ["l", "c", "h"], exprs: k => k === "h" ? ["h", "calc(h - 90)", "0.5turn", "none"] : [k, `calc(${k} * 0.8)`, "50%", "0.1"] },
	...["srgb", "srgb-linear", "display-p3", "a98-rgb", "prophoto-rgb", "rec2020"].map(space => ({
		open: `color(${space} `, keys: ["r", "g", "b"], exprs: k => [k, `calc(${k} * 0.5)`, `calc(1 - ${k})`, "25%", "0.3", "none"],
	})),
	...["xyz-d50", "xyz-d65", "xyz"].map(space => ({
		open: `color(${space} `, keys: ["x", "y", "z"], exprs: k => [k, `calc(${k} * 0.9)`, "0.2", "40%"],
	})),
];

const ALPHAS = ["", " / alpha", " / calc(alpha / 2)", " / 0.3", " / 70%", " / none"];

function relative() {
	const fn = pick(FUNCTIONS);
	const origin = pick(ORIGINS);
	const channels = fn.keys.map(k => pick(fn.exprs(k)));
	const [open, name] = fn.open.startsWith("color(")
		? ["color(", fn.open.slice("color(".length).trim()]
		: [fn.open, ""];
	const from = name ? `from ${origin} ${name} ` : `from ${origin} `;
	return `${open}${from}${channels.join(" ")}${pick(ALPHAS)})`;
}

function plainWithCalc() {
	return pick([
		() => `rgb(calc(${Math.round(between(0, 200))} + ${Math.round(between(0, 55))}) calc(2 * ${fixed(between(0, 50), 1)}%) ${Math.round(between(0, 255))})`,
		() => `hsl(calc(${Math.round(between(0, 360))}deg + 0.1turn) calc(${Math.round(between(10, 50))}% * 2) ${Math.round(between(20, 80))}%)`,
		() => `oklch(calc(${fixed(between(0.3, 0.9), 3)} + 0.05) ${fixed(between(0.02, 0.3), 3)} calc(${Math.round(between(0, 360))} / 2))`,
		() => `lab(${fixed(between(10, 90), 2)} calc(${fixed(between(-60, 60), 2)} * 1.5) ${fixed(between(-60, 60), 2)} / calc(50% + ${Math.round(between(0, 50))}%))`,
		() => `color(display-p3 calc(0.1 + ${fixed(random() * 0.8, 3)}) calc((${fixed(random(), 3)})) ${fixed(random(), 3)})`,
	])();
}

const MIX_SPACES = ["srgb", "srgb-linear", "display-p3", "a98-rgb", "prophoto-rgb", "rec2020", "xyz-d50",
	"xyz-d65", "xyz", "lab", "lch", "oklab", "oklch", "hsl", "hwb"];
const POLAR = new Set(["lch", "oklch", "hsl", "hwb"]);
const MIX_COLORS = [
	...ORIGINS, "lab(70 none 20)", "oklch(0.6 0.15 none)", "hsl(none 50% 40%)", "rgb(none 100 200)",
	"oklab(none 0.1 -0.1)", "lch(60 30 none / 0.5)", "color(srgb 0.2 none 0.9)", "rgb(20 40 60 / none)",
];

function mixText() {
	const space = pick(MIX_SPACES);
	const method = POLAR.has(space) && random() < 0.6 ? ` ${pick(["shorter", "longer", "increasing", "decreasing"])} hue` : "";
	let p1 = random() < 0.5 ? Math.round(between(1, 100)) : null;
	let p2 = random() < 0.5 ? Math.round(between(1, 100)) : null;
	const part = (c, p) => (p === null ? c : random() < 0.5 ? `${c} ${p}%` : `${p}% ${c}`);
	const a = random() < 0.15 ? relative() : pick(MIX_COLORS);
	const b = pick(MIX_COLORS);
	return `color-mix(in ${space}${method}, ${part(a, p1)}, ${part(b, p2)})`;
}

// Texts both must reject: each breaks a rule of the colour grammar.
const REJECTS = [
	"rgb (255 0 0)", "rgb(255, 0%, 0)", "rgb(255 0 0 0.5)", "rgb(0, 0, 0, none)", "hsl(120, 50, 50)",
	"hwb(0, 0%, 0%)", "color(lab 50 0 0)", "rgb(from red r-10 g b)", "rgb(calc(50% + 10) 0 0)",
	"color-mix(in srgb, red 120%, blue)", "color-mix(in srgb longer hue, red, blue)", "#12345", "#",
	"rgb(from red r, g, b)", "lab(1, 2, 3)", "hsl(50% 50% 50%)", "rgb(90deg 0 0)", "rgb(0 0 0 / 90deg)",
	"rgb(10px 0 0)", "color(srgb 1, 2, 3)", "color(from red 1 2 3)", "rgb(from red q g b)",
	"rgb(calc(3% * 3%) 0 0)", "rgb(calc(1 / 50%) 0 0)", "hsl(from red calc(h + 30deg) s l)",
	"color-mix(in srgb, red none, blue)", "color-mix(in srgb, red, blue, lime)", "color-mix(in foo, red, blue)",
	"rgb(1 2 3 / 0.5 / 1)", "color(xyz-d60 1 1 1)", "rgba(0 0 0 / 1,)", "inset", "10px",
];

const cases = [];
for (let i = 0; i < 400; i++) cases.push(["relative", relative()]);
for (let i = 0; i < 100; i++) cases.push(["calc", plainWithCalc()]);
for (let i = 0; i < 400; i++) cases.push(["mix", mixText()]);
for (const text of REJECTS) cases.push(["reject", text]);

const browser = await chromium.launch({
	executablePath: "/usr/bin/chromium",
	args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
		"--disable-component-update", "--disable-sync", "--no-first-run"],
});
let computed;
try {
	const page = await browser.newPage();
	await page.setContent("<!doctype html><div id=probe></div>");
	computed = await page.evaluate(texts => {
		const probe = document.getElementById("probe");
		return texts.map(text => {
			probe.style.color = "";
			probe.style.color = text;
			return probe.style.color === "" ? null : getComputedStyle(probe).color;
		});
	}, cases.map(c => c[1]));
}
finally {
	await browser.close();
}

const lines = [];
cases.forEach(([kind, text], i) => {
	if (computed[i] === null) {
		// Chromium rejects it: generated texts must parse, listed rejects must not.
		lines.push(["reject", text, 0, 0, 0, 0].join("\t"));
		return;
	}
	if (kind === "reject") {
		lines.push(["accept", text, 0, 0, 0, 0].join("\t"));
		return;
	}
	// Chromium writes rec2020 with the BT.2020 transfer function, colorjs.io's "--rec2020-oetf".
	const srgb = new Color(computed[i].replace(/^color\(rec2020 /, "color(--rec2020-oetf ")).to("srgb");
	const known = v => (v === null || Number.isNaN(v) ? 0 : v);
	lines.push([`chromium ${kind}`, text, ...srgb.coords.map(known), known(srgb.alpha)].join("\t"));
});

const text = lines.join("\n") + "\n";
if (process.argv[2]) {
	writeFileSync(process.argv[2], text);
}
else {
	process.stdout.write(text);
}
