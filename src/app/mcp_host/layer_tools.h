#pragma once
// The agent tools that build and change layers and walk the undo history: artboards, HTML insertion,
// styles, texts, deleting, moving, duplicating, renaming and selecting layers, undo and redo. Each reads
// its arguments (the first bad one ends the call), runs one edit operation, marks what it touched, lets
// the editor announce the change and answers with a short text and a structured object. They run on the
// UI thread inside an update of the editor, inside the call's transaction, which rolls a failure back.

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_host {

ToolResult create_artboard(Editor& editor, const ordered_json& arguments);
ToolResult write_html(Editor& editor, const ordered_json& arguments, mcp_tools::LocalImages& images);
// write_html's HTML parsed on the background executor against the design's theme and the target as they
// stand when the call begins (the call parses again if they have changed by the time it runs); nothing
// when the arguments name no HTML or no target, which the call then refuses as it stands.
async::Task<std::optional<design_core::ops::ParsedInsertion>> parse_write_html(EditorHandle editor,
                                                                                ordered_json arguments);
ToolResult update_styles(Editor& editor, const ordered_json& arguments);
ToolResult set_text(Editor& editor, const ordered_json& arguments);
ToolResult delete_nodes(Editor& editor, const ordered_json& arguments);
ToolResult move_nodes(Editor& editor, const ordered_json& arguments);
ToolResult duplicate_nodes(Editor& editor, const ordered_json& arguments);
ToolResult rename_node(Editor& editor, const ordered_json& arguments);
ToolResult select_nodes(Editor& editor, const ordered_json& arguments);
ToolResult undo(Editor& editor);
ToolResult redo(Editor& editor);

// The (property, value) pairs of a `styles` object in the call's own key order: a string as it stands,
// null as the empty text (which removes the property), anything else as its compact JSON text.
std::vector<std::pair<std::string, std::string>> style_pairs(const ordered_json& styles);

}  // namespace olvik::mcp_host
