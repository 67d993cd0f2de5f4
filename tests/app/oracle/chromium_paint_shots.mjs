// Reads {"family": F, "out": DIR, "pages": [{"html", "shots": [{"x", "y", "w", "h", "scale", "emulated"}]}]} from the
// file named on the command line, and writes each shot of each page as DIR/P-S.png: headless Chromium's
// screenshot of that region of the page at that device scale, on a transparent background. The page is
// the stored HTML form's: its base style sheet, the family F on the root; each page's roots carry their
// canvas positions as absolute positions. Prints the list of written files as JSON. Shots at a scale other
// than 1 come from a browser started on a screen of that scale (--force-device-scale-factor), which lays the
// page out and snaps its boxes in that screen's pixels, as a browser on such a screen does; a shot marked
// emulated comes from an emulated scale (a page's deviceScaleFactor), which lays the page out as a screen of
// scale 1 does and magnifies the paint.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import { BASE } from '../../design-core/oracle/base_sheet.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run', '--font-render-hinting=none'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
const browsers = [browser];
try {
  const files = [];
  const pages = {};
  for (const [p, entry] of input.pages.entries()) {
    for (const [s, shot] of entry.shots.entries()) {
      const screen = `${shot.scale}${shot.emulated ? ' emulated' : ''}`;
      if (!pages[screen] && shot.scale !== 1 && !shot.emulated) {
        const scaled = await chromium.launch({ executablePath: '/usr/bin/chromium',
          args: [...args, `--force-device-scale-factor=${shot.scale}`, '--window-size=1440,1200'] });
        browsers.push(scaled);
        pages[screen] = await scaled.newPage({ viewport: null });
      } else if (!pages[screen]) {
        pages[screen] = await browser.newPage({ viewport: { width: 1440, height: 900 },
                                               deviceScaleFactor: shot.scale });
      }
      const page = pages[screen];
      await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style>' + BASE +
        `html{font-family:${input.family}}` + '</style></head><body>' + entry.html + '</body></html>');
      const path = `${input.out}/${p}-${s}.png`;
      await page.screenshot({ path, omitBackground: true,
                              clip: { x: shot.x, y: shot.y, width: shot.w, height: shot.h } });
      files.push(path);
    }
  }
  process.stdout.write(JSON.stringify(files));
} finally {
  for (const each of browsers) await each.close();
}
