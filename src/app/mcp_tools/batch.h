#pragma once
// `batch_edit`: many document edits as one undo step. The call's transaction (checkpoint, rollback on
// any error) is the host's; the batch checks its operations, runs each through the host's dispatcher
// and stands `$N` for the one layer that operation N created.

#include <functional>
#include <string_view>

#include "app/editor/editor.h"
#include "app/mcp_tools/format.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_tools {

inline constexpr std::size_t MAX_BATCH_OPERATIONS = 100;

// Whether a tool is one of the document edits, as the host's tool table says.
using IsDocumentEdit = bool (*)(std::string_view tool);

// The operations of a batch_edit call, checked before anything runs: each has its tool and arguments,
// names a document edit (no lifecycle, files, screenshots, undo, redo or nested batch) and acts on the
// batch's own document. Changes nothing.
design_core::Result<design_core::Unit, std::string> validate_batch(const Json& args, IsDocumentEdit is_document_edit);

// Runs one operation: the host's dispatcher of synchronous tools.
using RunOperation = std::function<ToolResult(Editor&, std::string_view tool, const Json& arguments,
                                                        LocalImages& images)>;

// Checks every operation's arguments against its tool's schema, then runs them in order; the first
// failure ends the batch with "operation {i} ({tool}) failed: {error}".
ToolResult batch_edit(Editor& editor, const Json& args, LocalImages& images, IsDocumentEdit is_document_edit,
                                const RunOperation& run_operation);

}  // namespace olvik::mcp_tools
