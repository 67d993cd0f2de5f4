#include "app/mcp_tools/run.h"

namespace olvik::mcp_tools {

design_core::Result<std::vector<design_mcp::ToolContent>, std::string> run(Editor&, std::string_view name,
                                                                          const nlohmann::ordered_json&,
                                                                          LocalImages&, QWidget*) {
    return design_core::err("unknown tool `" + std::string(name) + "`");
}

}  // namespace olvik::mcp_tools
