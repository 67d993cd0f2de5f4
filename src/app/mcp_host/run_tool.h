#pragma once
// The host's synchronous tool dispatcher: the synchronous tools of the tool table, by name. Runs on the
// UI thread inside an update of the document's editor, after the call's transaction checked the revision
// and laid the document out.

#include <string_view>

#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_host {

// Runs tool `name` on the editor. The caller holds an update of the editor (`Editor::Update`) around
// the call and has checked the revision; `window` is the document's window (null when headless).
// "unknown tool `{name}`" for a name that is no synchronous tool of the table.
ToolResult run_tool(Editor& editor, std::string_view name, const nlohmann::ordered_json& arguments,
                    mcp_tools::LocalImages& images, QWidget* window);

}  // namespace olvik::mcp_host
