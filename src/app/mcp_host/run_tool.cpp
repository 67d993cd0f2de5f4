#include "app/mcp_host/run_tool.h"

#include <string>

namespace olvik::mcp_host {

// FIXME: the core tools and the further tools are dispatched here as they are built.
ToolResult run_tool(Editor&, std::string_view name, const nlohmann::ordered_json&, mcp_tools::LocalImages&, QWidget*) {
    return design_core::err("unknown tool `" + std::string(name) + "`");
}

}  // namespace olvik::mcp_host
