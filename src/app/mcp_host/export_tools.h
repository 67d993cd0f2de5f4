#pragma once
// The read-only agent tools that take a design to code, tell which fonts this machine renders, and
// report the canvas's rendering statistics. They run on the UI thread inside an update of the
// document's editor and change nothing: no document, selection or view, and no file.

#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"

namespace olvik::mcp_host {

// The artboards `node_ids` (all of them when none) as one standalone HTML page, or with `format`
// "react" those layers (the current page's artboards when none) as TSX components and theme.css.
ToolResult export_html(Editor& editor, const ordered_json& arguments);
// The installed families whose names hold `query` (any case), then what the generic families render as.
ToolResult list_fonts(Editor& editor, const ordered_json& arguments);
// Layer and artboard counts, the frame statistics and zoom, pretty-printed; one text item.
ToolResult get_stats(Editor& editor, const ordered_json& arguments);

}  // namespace olvik::mcp_host
