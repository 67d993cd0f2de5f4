#pragma once
// The document-level tools that need no chosen document, beside `open_document` (`open`).

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/mcp_tools/format.h"

namespace olvik::mcp_documents {

// {"documents": [the information object of every open document, in the documents list's order]}.
async::Task<mcp_tools::ToolResult> list_documents(nlohmann::ordered_json arguments);

// A new empty document in a new tab of the front window (or a new window), named by `name` until it is
// saved; "could not create a document window" when none could be made.
async::Task<mcp_tools::ToolResult> create_document(nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_documents
