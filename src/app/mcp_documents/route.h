#pragma once
// The first stage of routing: the document-level tools that need no chosen document.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/mcp_host/format.h"

namespace olvik::mcp_documents {

// `list_documents`, `create_document` and `open_document`; nothing (not handled) for any other name.
async::Task<std::optional<mcp_host::ToolResult>> route(std::string name, nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_documents
