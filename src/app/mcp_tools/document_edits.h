#pragma once
// Which agent tools change the document: each runs as one revision-checked, undoable transaction.

#include <string_view>

namespace olvik::mcp_tools {

// True for exactly the 26 tools that edit the document (batch_edit is checked on its own).
bool is_document_edit(std::string_view tool);

}  // namespace olvik::mcp_tools
