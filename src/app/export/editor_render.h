#pragma once
// The render of a layer of an open design: the editor's document, layout, effect images and pictures
// handed to the one offscreen render, with the editor's own answers to "is a picture still loading" and
// "was another document loaded meanwhile".

#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/export/render.h"

namespace olvik::exports {

// True while the editor has picture jobs queued or running, or its store holds a picture being loaded.
bool images_pending(const Editor& editor);

// The layout brought up to date and the design's pictures asked for, then `render` of `layer` (none: the
// first artboard of the current page). The render holds the editor and the window that shows it weakly:
// when either goes before the picture is made, it ends with the toolkit's reason.
async::Task<design_core::Result<Rendered, std::string>> render(EditorHandle editor,
                                                               std::optional<design_core::NodeId> layer, float scale,
                                                               bool alone);

}  // namespace olvik::exports
