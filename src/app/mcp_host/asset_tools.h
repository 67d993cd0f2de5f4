#pragma once
// The asset, font, capture and comparison tools of agents: pictures copied out of and into a design,
// what faces a font family really has here, a web page captured into the design, and a layer measured
// against a reference picture. Each reads its arguments on the UI thread, waits for its background job,
// and changes the document only inside one revision-checked transaction.

#include <functional>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"

namespace olvik::mcp_host {

// `node_id` (required), `background_index`, `path`, `overwrite`.
async::Task<ToolResult> get_asset(EditorHandle editor, nlohmann::ordered_json arguments);

// `path` (a leading "file://" removed) or `url`, and `name`: {"src", "width", "height", "bytes", "html"}.
async::Task<ToolResult> add_asset(EditorHandle editor, nlohmann::ordered_json arguments);

// `families`: the faces of each family installed here and among the document's web fonts.
async::Task<ToolResult> get_font_family_info(EditorHandle editor, nlohmann::ordered_json arguments);

// The page at `url` placed as layers or as one picture layer.
async::Task<ToolResult> capture_url(EditorHandle editor, nlohmann::ordered_json arguments);

// `node_id` (the first artboard), `reference`, `scale`, `threshold`, `overlay`: the difference picture, a
// text and the report.
async::Task<ToolResult> compare_to_reference(EditorHandle editor, nlohmann::ordered_json arguments);

// Runs `edit` as one agent transaction: `if_revision` checked again inside the update, one checkpoint
// with history suspended, the document reverted when `edit` fails and the checkpoint dropped when
// nothing changed, so one undo removes what it did.
template <typename T>
using Edit = std::function<design_core::Result<T, std::string>(Editor&)>;
design_core::Result<design_core::NodeId, std::string> edit_in_transaction(Editor& editor,
                                                                          const nlohmann::ordered_json& arguments,
                                                                          const Edit<design_core::NodeId>& edit);

}  // namespace olvik::mcp_host
