#pragma once
// The further tools of the catalogue, reached through the host's dispatcher of synchronous tools.

#include <string_view>

#include <QWidget>

#include "app/mcp_tools/host.h"

namespace olvik::mcp_tools {

// Runs the further tool `name` inside an update of the editor; "unknown tool `{name}`" for a name that
// no further tool has.
mcp_host::ToolResult run(Editor& editor, std::string_view name, const mcp_tools::Json& arguments,
                         mcp_host::LocalImages& images, QWidget* window);

}  // namespace olvik::mcp_tools
