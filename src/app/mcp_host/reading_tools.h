#pragma once
// The agent tools that read a document: the overview, the layer outline, the selection, one layer in
// full and the layers as HTML. They run inside an update of the editor, see the layout the call's road
// brought up to date and change nothing.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "app/mcp_host/tool_kit.h"

namespace olvik::mcp_host {

// One open design as the overview lists it: its id and title, and whether the call runs on it.
struct ListedDocument {
    std::uint64_t id = 0;
    std::string title;
    bool this_one = false;
};

// `open` lists every open design, window by window in tab order; with fewer than two the overview
// leaves the list out.
ToolResult get_document(const Editor& editor, const std::vector<ListedDocument>& open);
// Every open design of the documents list, `editor`'s own marked.
std::vector<ListedDocument> listed_documents(const Editor& editor);
ToolResult get_tree(const Editor& editor, const ordered_json& arguments);
ToolResult get_selection(const Editor& editor);
ToolResult get_node(const Editor& editor, const ordered_json& arguments);
ToolResult get_html(const Editor& editor, const ordered_json& arguments);

}  // namespace olvik::mcp_host
