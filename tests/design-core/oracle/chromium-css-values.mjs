// Reads CSS value texts from the JSON file named on the command line and prints, as JSON, what headless
// Chromium makes of them: for background images the computed layers taken apart into angles, sides,
// centres, interpolation and stops with their colours as rgba numbers; for box shadows the computed
// shadows; for shorthands the longhands that setting the shorthand sets, in Chromium's order.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const request = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  const result = await page.evaluate((request) => {
    // Split at commas outside parentheses and quotes.
    const splitTop = (text, sep) => {
      const parts = [];
      let depth = 0, quote = null, start = 0;
      for (let i = 0; i < text.length; i++) {
        const c = text[i];
        if (quote) { if (c === '\\') i++; else if (c === quote) quote = null; continue; }
        if (c === '"' || c === "'") quote = c;
        else if (c === '(') depth++;
        else if (c === ')') depth--;
        else if (depth === 0 && sep.test(c)) { parts.push(text.slice(start, i).trim()); start = i + 1; }
      }
      parts.push(text.slice(start).trim());
      return parts.filter((p) => p !== '');
    };
    const rgba = (text) => {
      const m = /^rgba?\(([^)]*)\)$/.exec(text);
      if (!m) return null;
      const n = m[1].split(',').map((s) => parseFloat(s));
      return [n[0], n[1], n[2], n.length > 3 ? n[3] : 1];
    };
    const angleDeg = (word) => {
      const m = /^(-?[\d.e+-]+)(deg|grad|rad|turn)$/.exec(word);
      if (!m) return null;
      const k = { deg: 1, grad: 0.9, rad: 180 / Math.PI, turn: 360 }[m[2]];
      return parseFloat(m[1]) * k;
    };
    const fraction = (word) => (/%$/.test(word) ? parseFloat(word) / 100 : null);
    const isColor = (arg) => /^(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color|color-mix)\(|^(transparent|currentcolor)\b/.test(arg);

    const gradient = (text) => {
      if (text === 'none') return { name: 'none', stops: [] };
      const open = text.indexOf('(');
      const name = text.slice(0, open);
      const args = splitTop(text.slice(open + 1, -1), /,/);
      const out = { name, repeating: name.startsWith('repeating-'), stops: [] };
      if (name === 'url') { out.url = text; return out; }
      let head = isColor(args[0]) ? '' : args.shift();
      const inAt = head.search(/(^| )in /);
      if (inAt >= 0) {
        out.interp = head.slice(inAt).replace(/^ ?in /, '').trim();
        head = head.slice(0, inAt).trim();
      }
      const atAt = head.search(/(^| )at /);
      if (atAt >= 0) {
        const words = head.slice(atAt).replace(/^ ?at /, '').trim().split(/\s+/);
        out.position = [fraction(words[0]), fraction(words[1])];
        out.position_text = words.join(' ');
        head = head.slice(0, atAt).trim();
      }
      const words = head === '' ? [] : head.split(/\s+/);
      if (name.endsWith('linear-gradient')) {
        if (words[0] === 'to') out.sides = words.slice(1);
        else out.angle = words.length ? angleDeg(words[0]) : 180;
      } else if (name.endsWith('radial-gradient')) {
        out.size = words.filter((w) => w !== 'circle' && w !== 'ellipse');
        // css-images-3 §3.2: a size of one length without a shape is a circle.
        out.circle = words.includes('circle') || (!words.includes('ellipse') && out.size.length === 1 && /\d(px|%)$/.test(out.size[0]));
      } else {
        out.from = words[0] === 'from' ? angleDeg(words[1]) : 0;
      }
      for (const stop of args) {
        const parts = splitTop(stop, /\s/);
        out.stops.push({ color: rgba(parts[0]), color_text: parts[0], positions: parts.slice(1) });
      }
      return out;
    };

    const el = document.createElement('div');
    el.style.color = 'rgb(1, 2, 3)';
    document.body.appendChild(el);
    const out = { background_image: [], box_shadow: [], shorthands: {} };

    for (const text of request.background_image) {
      el.style.backgroundImage = '';
      el.style.backgroundImage = text;
      const accepted = el.style.backgroundImage !== '';
      const computed = getComputedStyle(el).backgroundImage;
      out.background_image.push({ accepted, computed, layers: accepted && computed !== 'none' ? splitTop(computed, /,/).map(gradient) : [] });
    }
    for (const text of request.box_shadow) {
      el.style.boxShadow = '';
      el.style.boxShadow = text;
      const accepted = el.style.boxShadow !== '';
      const computed = getComputedStyle(el).boxShadow;
      const shadows = accepted && computed !== 'none' ? splitTop(computed, /,/).map((s) => {
        const parts = splitTop(s, /\s/);
        const inset = parts.includes('inset');
        const lengths = parts.filter((p) => /px$/.test(p)).map(parseFloat);
        return { color: rgba(parts[0]), inset, lengths };
      }) : [];
      out.box_shadow.push({ accepted, computed, shadows });
    }
    for (const name of request.shorthands) {
      el.style.cssText = '';
      el.style.setProperty(name, 'initial');
      const names = [];
      for (let i = 0; i < el.style.length; i++) names.push(el.style.item(i));
      out.shorthands[name] = names;
    }
    return out;
  }, request);
  process.stdout.write(JSON.stringify(result));
} finally {
  await browser.close();
}
