#pragma once
// The second stage of a tool call on the UI thread, after routing has chosen the document and checked
// `if_revision`: the eight asynchronous tools run as short steps on the UI thread separated by waits for
// background work; every other tool reads its local picture files off the UI thread and then runs
// inside one update of the document's editor.

#include <string>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/documents/list.h"
#include "app/mcp_host/tool_kit.h"

namespace olvik::mcp_host {

// Runs tool `name` on the chosen document and yields its items or its error text. The call holds the
// document's editor for its whole length, also when its tab closes while it waits.
async::Task<ToolResult> handle(documents::OpenDoc doc, std::string name, nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_host
