// A served page through an instance's MCP tools, as the official MCP SDK client calls them: write_html
// of the page's text into a new document, capture_url of the page as layers, list_documents; then a
// write_html of 200,000 nested elements, which is refused. Prints one JSON object: each call's error
// flag and first text.
//
// Usage: node web_page_sdk.mjs OLVIK PAGE_FILE PAGE_URL
import { readFileSync } from 'node:fs';

import { startOlvik } from './olvik_instance.mjs';

const [program, pageFile, pageUrl] = process.argv.slice(2);
const olvik = await startOlvik(program);
const out = {};
try {
  const created = await olvik.call('create_document', { name: 'Web page' });
  const document = created.block?.document;
  const written = await olvik.call('write_html', { document, html: readFileSync(pageFile, 'utf8') });
  out.write_html = { isError: written.isError, text: written.text.split('\n')[0] };
  const captured = await olvik.call('capture_url', { document, url: pageUrl, as: 'layers' });
  out.capture_url = { isError: captured.isError, text: captured.text.split('\n')[0] };
  const listed = await olvik.call('list_documents');
  out.list_documents = { isError: listed.isError };
  // A tree of 200,000 nested elements in one call is refused before it is parsed.
  const huge = await olvik.call('write_html', { document, html: '<div>'.repeat(200000) });
  out.huge_write_html = { isError: huge.isError, text: huge.text.split('\n')[0] };
} finally {
  await olvik.stop();
}
process.stdout.write(JSON.stringify(out));
