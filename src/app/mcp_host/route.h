#pragma once
// Routing of one agent call on the UI thread.

#include <string>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/mcp_host/format.h"

namespace olvik::mcp_host {

async::Task<ToolResult> route(std::string name, nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_host
