#pragma once
// The dispatcher behind routing for every tool that is not document-level.

#include <string>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/mcp_host/format.h"
#include "app/workspace/documents.h"

namespace olvik::mcp_host {

// Runs tool `name` on the chosen document and yields its items or its error text.
async::Task<ToolResult> handle(workspace::OpenDoc doc, std::string name, nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_host
