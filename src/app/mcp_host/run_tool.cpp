/*
 * Finds a tool by name and calls its handler on the editor.
 */
#include "app/mcp_host/run_tool.h"

#include "app/mcp_host/registry.h"

namespace olvik::mcp_host {

ToolResult run_tool(Editor& editor, std::string_view name, const nlohmann::ordered_json& arguments,
                    mcp_tools::LocalImages& images, QWidget* window) {
    const ToolEntry* tool = find_tool(name);
    if (tool == nullptr || tool->stage != Stage::Synchronous)
        return design_core::err("unknown tool `" + std::string(name) + "`");
    // The stage test has to come first, because std::get throws when the entry holds another
    // handler type.
    return std::get<SynchronousHandler>(tool->handler)(editor, arguments, images, window);
}

}  // namespace olvik::mcp_host
