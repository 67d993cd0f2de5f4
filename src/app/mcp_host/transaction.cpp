#include "app/mcp_host/transaction.h"

#include "app/mcp_documents/revision.h"
#include "app/mcp_host/registry.h"
#include "app/mcp_host/run_tool.h"
#include "design-core/base/check.h"

namespace olvik::mcp_host {

namespace {

using design_core::NodeId;

}  // namespace

void end_transaction(Editor& editor, const std::vector<NodeId>& selection, bool succeeded) {
    design_core::Document& document = editor.document;
    document.set_history_suspended(false);
    if (!succeeded) {
        if (editor.selection != selection) {
            editor.selection = selection;
            editor.emit_event(EditorEvent::SelectionChanged);
        }
        editor.revert_mcp_change();
    } else if (document.unchanged_since_checkpoint(true)) {
        document.discard_checkpoint();
    }
}

std::optional<std::string> document_file(const Editor& editor) {
    if (!editor.path) return std::nullopt;
    return editor.path->string();
}

ToolResult execute_edit_with(Editor& editor, std::string_view name, const nlohmann::ordered_json& arguments,
                             mcp_tools::LocalImages images, QWidget* window) {
    return execute_edit_through(run_tool, editor, name, arguments, std::move(images), window);
}

ToolResult execute_edit_through(const Dispatch& dispatch, Editor& editor, std::string_view name,
                                const nlohmann::ordered_json& arguments, mcp_tools::LocalImages images,
                                QWidget* window) {
    Editor::Update update(editor);
    design_core::Document& document = editor.document;
    // A stale or malformed revision: nothing runs, the pictures are dropped.
    if (auto checked = mcp_documents::check_revision(document.version(), arguments); !checked.ok()) {
        return design_core::err(checked.error());
    }
    // The layout up to date; the selection and the revision before the tool runs.
    editor.ensure_layout();
    const std::vector<NodeId> selection = editor.selection;
    const std::uint64_t before = document.version();
    // NOTE: batch_edit checks its operations itself before the first one runs; a refused batch has
    // changed nothing, so step 7 drops its checkpoint and step 8 adds no suffix, as if it had been
    // refused before the checkpoint.
    // A checkpoint for edits, with the history held until the transaction ends.
    const bool transaction = name == "batch_edit" || is_document_edit(name);
    if (transaction) {
        OLVIK_CHECK(!document.history_suspended(), "nested document transaction");
        document.checkpoint();
        document.set_history_suspended(true);
    }
    // The tool runs.
    ToolResult result = dispatch(editor, name, arguments, images, window);
    // The transaction ends: kept, or reverted to its checkpoint with the selection as it was.
    if (transaction) end_transaction(editor, selection, result.ok());
    // A failure that changed the document says that the changes were rolled back.
    if (!result.ok()) {
        std::string message = result.error();
        if (document.version() != before) {
            message += " (changes were rolled back; the document is now at revision " +
                       std::to_string(document.version()) + ")";
        }
        result = design_core::err(std::move(message));
    }
    // Local pictures the tool read join the document only when it succeeded.
    if (result.ok()) mcp_tools::LocalImages::commit(std::move(images), editor);
    // The layout up to date again; observers hear of the change.
    editor.ensure_layout();
    editor.notify();
    return result;
}

}  // namespace olvik::mcp_host
