#pragma once
// The one table of the agent tools the application runs: each tool's name, the stage of a call that runs
// it, whether it edits the document, whether its answer reports the revision the call started at, and its
// handler. Routing, `handle`, the synchronous dispatcher, the transaction and `batch_edit` all read it, so
// that adding a tool is one entry here beside its definition in the catalogue.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_host {

// Where a call of the tool runs, in the order a call passes them.
enum class Stage : std::uint8_t {
    // Before any document is chosen; the `document` argument is ignored.
    Documents,
    // On the chosen document, with no activity record and no revision check.
    Finishing,
    // By routing itself on the chosen document, after the activity record and the revision check.
    Saving,
    // By `handle`: short steps on the UI thread between waits for background work.
    Asynchronous,
    // By `handle`, inside one update of the document's editor through `execute_edit_with`.
    Synchronous,
};

using DocumentsHandler = async::Task<ToolResult> (*)(nlohmann::ordered_json arguments);
using FinishingHandler = ToolResult (*)(const documents::OpenDoc& doc, const nlohmann::ordered_json& arguments);
using DocumentHandler = async::Task<ToolResult> (*)(documents::OpenDoc doc, nlohmann::ordered_json arguments);
// Inside the caller's update of the editor; `window` is the document's window (null when headless).
using SynchronousHandler = ToolResult (*)(Editor& editor, const nlohmann::ordered_json& arguments,
                                          mcp_tools::LocalImages& images, QWidget* window);

struct ToolEntry {
    std::string_view name;
    Stage stage;
    // One of the document edits: a transaction of its own, and allowed as an operation of a batch.
    // (batch_edit is a transaction too, but never an operation of one.)
    bool edits_document = false;
    // The document block reports as "revision" the revision at the call's revision check.
    bool revision_at_start = false;
    // The alternative of the stage: Documents, Finishing, Saving and Asynchronous, then Synchronous.
    std::variant<DocumentsHandler, FinishingHandler, DocumentHandler, SynchronousHandler> handler;
};

// Every tool, the core tools first, as the catalogue lists them.
std::span<const ToolEntry> tool_table();

// The entry named `name` byte for byte, or null.
const ToolEntry* find_tool(std::string_view name);

// True for exactly the tools whose entry edits the document.
bool is_document_edit(std::string_view name);

// What differs between a tool table and the catalogue's tool names: "`{}` is in the catalogue but has no
// handler", "`{}` has a handler but is not in the catalogue", "`{}` is in the table twice" and "the
// handler of `{}` does not fit its stage", in table order after catalogue order. Empty when they agree.
std::vector<std::string> catalogue_mismatches(std::span<const ToolEntry> table,
                                              std::span<const std::string_view> catalogue);

}  // namespace olvik::mcp_host
