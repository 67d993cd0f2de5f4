#pragma once
// The further agent tools: pages, components, batches, computed styles and the rest of the catalogue
// beyond the core tools, reached from the host's dispatcher with the call's inputs unchanged.

#include <string>
#include <string_view>
#include <vector>

#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "app/mcp_tools/local_images.h"
#include "design-core/base/result.h"
#include "design-mcp/tool_host.h"

namespace olvik::mcp_tools {

// Runs the further tool `name` on the editor, inside the caller's update of it (`window`: the
// document's window, null when headless); "unknown tool `{name}`" for a name it does not know either.
design_core::Result<std::vector<design_mcp::ToolContent>, std::string> run(Editor& editor, std::string_view name,
                                                                          const nlohmann::ordered_json& arguments,
                                                                          LocalImages& images, QWidget* window);

}  // namespace olvik::mcp_tools
