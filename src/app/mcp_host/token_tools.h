#pragma once
// The agent tools over a document's design tokens and theme modes: listing the tokens with their uses
// and mode values, setting, renaming and removing them (in the base theme or in one mode), putting
// layers into a mode, and re-pointing layers' token references. Each runs on the UI thread inside an
// update of the document's editor; the three that change the document run inside the caller's
// transaction, which rolls a failed call back whole.

#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"

namespace olvik::mcp_host {

// The tokens grouped by kind with their base values, mode values and use counts; reads only.
ToolResult get_tokens(Editor& editor, const ordered_json& arguments);
// `rename` and `tokens` in the base theme, or `tokens` in the theme mode `mode`, in one theme edit.
ToolResult set_tokens(Editor& editor, const ordered_json& arguments);
// Puts `node_ids` into the mode `mode`, or back into the base theme for a blank mode.
ToolResult set_theme_mode(Editor& editor, const ordered_json& arguments);
// Re-points every reference to a `tokens` key under `node_ids` to its value, all pairs at once.
ToolResult replace_tokens(Editor& editor, const ordered_json& arguments);

}  // namespace olvik::mcp_host
