#pragma once
// The road of every synchronous agent call through a document's editor.
//
// A call of a tool that edits the document is one transaction: refused when `if_revision` is stale, the
// layout brought up to date, one checkpoint with further checkpoints suspended, the tool, and on failure
// the selection and the document put back as they were. Reading tools take the same road without a
// checkpoint.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <QWidget>

#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_tools/local_images.h"
#include "design-core/base/result.h"
#include "design-core/document/node.h"

namespace olvik::mcp_host {

// Runs one tool inside the editor's update: `run_tool`, or a stand-in in tests.
using Dispatch = std::function<ToolResult(Editor& editor, std::string_view name,
                                          const nlohmann::ordered_json& arguments, mcp_tools::LocalImages& images,
                                          QWidget* window)>;

// Runs tool `name` through `run_tool` on the UI thread, synchronously: a transaction for batch_edit and
// the document edits; a failure that moved the revision ends with " (changes were rolled back; the
// document is now at revision {})". The pictures are stored only when the tool succeeds.
ToolResult execute_edit_with(Editor& editor, std::string_view name, const nlohmann::ordered_json& arguments,
                             mcp_tools::LocalImages images, QWidget* window);
// The same road through another dispatcher.
ToolResult execute_edit_through(const Dispatch& dispatch, Editor& editor, std::string_view name,
                                const nlohmann::ordered_json& arguments, mcp_tools::LocalImages images,
                                QWidget* window);

// Ends a transaction that began with a checkpoint and suspended history: when it failed, the selection
// is as it was before and the document reverted to the checkpoint; when it succeeded without changing a
// value (node versions aside: a tool that wrote values back as they were changed nothing), the checkpoint
// is dropped.
void end_transaction(Editor& editor, const std::vector<design_core::NodeId>& selection, bool succeeded);

// The file of the document, for the folders an agent may write to; none for a design never saved.
std::optional<std::string> document_file(const Editor& editor);

}  // namespace olvik::mcp_host
