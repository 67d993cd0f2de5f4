// Reads {"family": F, "documents": [html, ...]} from the file named on the command line and prints, as a
// JSON list (one object per document), the name Chromium's accessibility tree gives the list marker of
// every element that carries a data-oracle-id, keyed by that id. The tree is read through the DevTools
// protocol (Accessibility.getFullAXTree); a marker is matched to its list item through its parent node,
// as the tree is not in document order. The page is the stored HTML form's (base style sheet, family F).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import { BASE } from './base_sheet.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('Accessibility.enable');
  const results = [];
  for (const html of input.documents) {
    await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style>' + BASE +
      `html{font-family:${input.family}}` + '</style></head><body>' + html + '</body></html>');
    await cdp.send('DOM.getDocument', { depth: -1 });
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const markers = {};
    for (const n of nodes) {
      if (n.role?.value !== 'ListMarker' || !n.parentId) continue;
      // The marker's parent in the tree is its list item (or a generic wrapper inside it).
      let item = byId.get(n.parentId);
      while (item && item.backendDOMNodeId === undefined) item = byId.get(item.parentId);
      if (!item) continue;
      const { nodeIds } = await cdp.send('DOM.pushNodesByBackendIdsToFrontend', { backendNodeIds: [item.backendDOMNodeId] });
      if (!nodeIds?.[0]) continue;
      const { attributes } = await cdp.send('DOM.getAttributes', { nodeId: nodeIds[0] });
      const at = attributes.indexOf('data-oracle-id');
      if (at < 0) continue;
      markers[attributes[at + 1]] = n.name?.value ?? '';
    }
    results.push(markers);
  }
  process.stdout.write(JSON.stringify(results));
} finally {
  await browser.close();
}
