// Chromium parsing a page's text and computing every element's style, for import_page.cpp.
//
// Usage: node import_page_chromium.mjs <page.html>
// Output on stdout: the median time in milliseconds (timeParseAndStyle of chromium_timing.mjs).
import { readFileSync } from 'node:fs';
import { launchChromium, timeParseAndStyle } from '../support/chromium_timing.mjs';

const html = readFileSync(process.argv[2], 'utf8');
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
const ms = await timeParseAndStyle(page, html);
await browser.close();
process.stdout.write(ms.toFixed(3) + '\n');
