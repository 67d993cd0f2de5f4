#pragma once
// Paste on the canvas: what the clipboard holds, in a fixed order of preference (picture files, a link to
// a Paper frame, HTML or JSX text, a picture, the HTML flavour, plain text), made into layers and inserted
// where the selection says (file/insertion.h), as one undo step that selects them. The design's own
// copies come back exactly and at once; HTML and JSX from elsewhere are imported in the background, the
// place fixed beforehand.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/file/import.h"
#include "design-core/ops/insert.h"

class QMimeData;

namespace olvik::canvas {

// Pasted text as layers: JSX rendered to a page, HTML imported (the design's own form read back as it
// was written), anything else one paragraph of 16 px black text that keeps its spaces and line feeds
// (`white-space: pre-wrap`). `for_canvas`: the layers become top-level ones. `fetch`: web fonts and
// sheets may be downloaded. HTML, and the HTML a JSX text renders, with more element tags than one
// insertion takes is refused before it is parsed, with `insert_html`'s message. Any thread.
design_core::ops::OpResult<file::PageImport> import_pasted(std::string_view text, bool for_canvas,
                                                           bool fetch);

// The text is in the design's own stored form, or is text that pastes at once without any import work
// off the UI thread (plain text, blank text).
bool pastes_at_once(std::string_view text);

}  // namespace olvik::canvas
