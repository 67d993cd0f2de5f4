// What headless Chromium makes of shorthand declarations and of inherited properties, for the import's
// property tables.
//
// Usage: node import_properties.mjs <input.json>
// input.json: {"shorthands": [{"property", "value", "ours": [[name, value], ...], "also": [name, ...]}],
//              "inheritance": [{"property", "value", "rendered", "context"}]}
// Output: {"shorthands": [{"accepted", "chromium": {name: computed}, "ours": {name: computed},
//                          "also": {name: inline value}}],
//          "inheritance": [{"parent", "parent_control", "child", "child_control"}]}
// A shorthand is set on one element and our longhands on its sibling; each longhand of ours is then read
// from both elements' computed styles, which normalises keyword case, colours and omitted longhands
// ("initial") alike. Everything sits under a display:none ancestor, so computed styles are computed
// values, never used ones; an inheritance row marked "rendered" (a property whose computed value
// Chromium reports only for boxes) sits in a rendered, hidden container instead, and a row's "context"
// declarations go on both parent and child, with and without the property.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const browser = await chromium.launch({
  executablePath: process.env.OLVIK_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.setContent('<!DOCTYPE html><html><body><div id="root" style="display:none"></div><div id="rendered" style="visibility:hidden"></div></body></html>');
  const result = await page.evaluate((input) => {
    const root = document.getElementById('root');
    const shorthands = input.shorthands.map(({ property, value, ours, also }) => {
      const theirs = document.createElement('div');
      const mine = document.createElement('div');
      root.append(theirs, mine);
      theirs.style.setProperty(property, value);
      for (const [name, v] of ours) mine.style.setProperty(name, v);
      const a = getComputedStyle(theirs), b = getComputedStyle(mine);
      const out = { accepted: theirs.style.length > 0, chromium: {}, ours: {}, also: {} };
      for (const [name] of ours) {
        out.chromium[name] = a.getPropertyValue(name);
        out.ours[name] = b.getPropertyValue(name);
      }
      for (const name of also || []) out.also[name] = theirs.style.getPropertyValue(name);
      theirs.remove();
      mine.remove();
      return out;
    });
    const rendered = document.getElementById('rendered');
    const inheritance = input.inheritance.map(({ property, value, rendered: boxed, context }) => {
      const make = (set) => {
        const parent = document.createElement('div');
        const child = document.createElement('div');
        parent.append(child);
        parent.style.cssText = child.style.cssText = context || '';
        (boxed ? rendered : root).append(parent);
        if (set) parent.style.setProperty(property, value);
        const read = [getComputedStyle(parent).getPropertyValue(property),
          getComputedStyle(child).getPropertyValue(property)];
        parent.remove();
        return read;
      };
      const [parent, child] = make(true);
      const [parent_control, child_control] = make(false);
      return { parent, parent_control, child, child_control };
    });
    return { shorthands, inheritance };
  }, input);
  process.stdout.write(JSON.stringify(result));
} finally {
  await browser.close();
}
