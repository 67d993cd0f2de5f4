#pragma once
// Routing of one agent call on the UI thread: the document-level tools that need no document, then the
// choice of the document (named by `document`, else the active tab of the front window), the agent
// activity record, the revision check, `save_document` and `finished_working`, and every other tool
// through `handle`; the answer ends with the document block agents pass back as `if_revision`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/documents/list.h"
#include "app/mcp_host/tool_kit.h"

namespace olvik::mcp_host {

async::Task<ToolResult> route(std::string name, nlohmann::ordered_json arguments);

// The `document` argument: every leading "d" removed, then an unsigned 64-bit decimal with an optional
// "+"; no spaces anywhere.
std::optional<std::uint64_t> parse_document_arg(std::string_view text);
// The "document" key of a result: exactly one leading "d", then the same number.
std::optional<std::uint64_t> parse_document_key(std::string_view text);

// The tool's items with their last JSON item (or the text, read as JSON or as {"summary": text}) moved
// into the document block {"document", "revision", "current_revision", "changed_during_call", "data"}.
Items with_document_block(Items items, std::uint64_t doc_id, std::uint64_t revision, std::uint64_t current_revision);

// How long an agent task took, as the person reads it: "under a minute" or "{} min".
std::string duration_text(std::uint64_t seconds);

// The body of `finished_working` on the chosen document.
ToolResult finished_working(const documents::OpenDoc& doc, const nlohmann::ordered_json& arguments);

// The body of `save_document` on the chosen document, after the revision check.
async::Task<ToolResult> save_document(documents::OpenDoc doc, nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_host
