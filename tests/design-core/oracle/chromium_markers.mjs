// Reads {"family": F, "documents": [html, ...]} from the file named on the command line and prints, as a
// JSON list (one object per document), the name Chromium's accessibility tree gives the list marker of
// every element that carries a data-oracle-id, keyed by that id. The tree is read through the DevTools
// protocol (Accessibility.getFullAXTree); a marker is matched to its list item through its parent node,
// as the tree is not in document order. The page is the stored HTML form's (base style sheet, family F).
import { readFileSync } from 'node:fs';

import { baseDocument, runPage } from './chromium_page.mjs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
await runPage({}, async (page) => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('Accessibility.enable');
  const results = [];
  for (const html of input.documents) {
    await page.setContent(baseDocument(`html{font-family:${input.family}}`, html));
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
  return results;
});
