#pragma once
// Paste on the canvas: what the clipboard holds, in a fixed order of preference (picture files, a link to
// a Paper frame, HTML or JSX text, a picture, the HTML flavour, plain text), made into layers and inserted
// where the selection says, as one undo step that selects them. The design's own copies come back exactly
// and at once; HTML and JSX from elsewhere are imported in the background, the place fixed beforehand.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/editor/editor.h"
#include "app/file/import.h"
#include "app/kit/window_side.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/ops/insert.h"

class QMimeData;

namespace olvik::canvas {

// Where pasted layers go: into or after the anchor as `mode` says (only append and after), or, without
// one, as top-level layers from `position`; `centred`: the top-level layers are centred on `position`
// instead, or start at the view's top-left when together they are wider or taller than the view.
struct PasteTarget {
    std::optional<design_core::NodeId> anchor;
    design_core::ops::InsertMode mode = design_core::ops::InsertMode::Append;
    design_core::Point position;
    bool centred = false;
};

// The place for the editor's selection as it stands: into the first selected frame when it is top-level
// or has children (unless `beside`), else after it when it has a parent, else top-level layers at the
// next free place; with nothing selected, top-level layers centred on the centre of the viewport.
PasteTarget paste_target(const Editor& editor, bool beside);

// Pasted text as layers: JSX rendered to a page, HTML imported (the design's own form read back as it
// was written), anything else one paragraph of 16 px black text that keeps its spaces and line feeds
// (`white-space: pre-wrap`). `for_canvas`: the layers become top-level ones. `fetch`: web fonts and
// sheets may be downloaded. HTML, and the HTML a JSX text renders, with more element tags than one
// insertion takes is refused before it is parsed, with `insert_html`'s message. Any thread.
design_core::ops::OpResult<file::PageImport> import_pasted(std::string_view text, bool for_canvas,
                                                           bool fetch);

// The import inserted at the target, one undo step, the new layers selected; a failed insertion is
// undone without a word (the web fonts stay). A refused import changes nothing and shows its message as
// one error notice in `window` (none: no notice); what the import left out because it would run script
// is said in one warning notice there once the layers are in. UI thread.
void insert_pasted(Editor& editor, design_core::ops::OpResult<file::PageImport> page,
                   const PasteTarget& target, const std::shared_ptr<WindowSide>& window);

// The text is in the design's own stored form, or is text that pastes at once without any import work
// off the UI thread (plain text, blank text).
bool pastes_at_once(std::string_view text);

}  // namespace olvik::canvas
