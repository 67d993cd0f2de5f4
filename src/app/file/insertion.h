#pragma once
// Layers entering a design where a paste or a drop puts them: the place the selection gives a paste,
// the insertion of imported layers there as one undo step, and pictures and SVG drawings inserted as
// media items at a drop point or like a paste. The canvas's paste and drops and the file import's
// pictures insert through here.

#include <memory>
#include <optional>
#include <vector>

#include "app/editor/editor.h"
#include "app/file/import.h"
#include "app/kit/window_side.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/ops/insert.h"
#include "images/media.h"

namespace olvik::file {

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

// The import inserted at the target, one undo step, the new layers selected; a failed insertion is
// undone without a word (the web fonts stay). A refused import changes nothing and shows its message as
// one error notice in `window` (none: no notice); what the import left out because it would run script
// is said in one warning notice there once the layers are in. UI thread.
void insert_pasted(Editor& editor, design_core::ops::OpResult<PageImport> page, const PasteTarget& target,
                   const std::shared_ptr<WindowSide>& window);

// Where dropped media land: a canvas point and the frame under it, if any.
struct DropPoint {
    design_core::Point point;
    std::optional<design_core::NodeId> frame;
};

// A media item with its HTML parsed. A large drawing's markup takes long to parse, so the canvas's drops
// and pastes parse it off the UI thread. Any thread.
struct ParsedMedia {
    media::Media item;
    std::vector<design_core::ParsedNode> nodes;
};
ParsedMedia parse_media(media::Media item);

// The items inserted into the editor's design. Their asset bytes go into the image store first. At a
// point: one undo step, the items left to right from it (the next starts its pixel width + 40 further,
// else its drawing's own width + 40, else 140), absolutely inside the frame when that is on the current
// page (insets in hundredths of a pixel from its containing block's padding corner), else as top-level
// layers; all selected. Without one: parsed as one text and inserted like a paste at the paste target.
// UI thread.
void insert_media(Editor& editor, std::vector<media::Media> items, std::optional<DropPoint> at);
// The same, for items parsed before.
void insert_parsed_media(Editor& editor, std::vector<ParsedMedia> items, std::optional<DropPoint> at);

}  // namespace olvik::file
