#include "app/mcp_host/route.h"

namespace olvik::mcp_host {

// FIXME: the documents list and the document-level tools route calls here.
async::Task<ToolResult> route(std::string, nlohmann::ordered_json) {
    co_return design_core::err(std::string("no document is open"));
}

}  // namespace olvik::mcp_host
