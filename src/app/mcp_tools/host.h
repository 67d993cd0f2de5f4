#pragma once
// What the further tools use of the host: the argument readers, the answer builders and the layer
// summaries.

#include <string_view>

#include <nlohmann/json.hpp>

#include "app/mcp_host/format.h"
#include "app/mcp_host/transaction.h"

namespace olvik::mcp_host {

// The local picture files one call names, read before the call reached the editor.
struct LocalImages {};

}  // namespace olvik::mcp_host

namespace olvik::mcp_tools {

using Json = nlohmann::ordered_json;

// The tools that change the document, and so run as one undoable transaction.
inline bool is_document_edit(std::string_view name) {
    static constexpr std::string_view edits[] = {
        "ungroup",        "set_text",       "set_texts",       "write_html",      "set_tokens",
        "move_nodes",     "rename_node",    "set_variant",     "create_page",     "update_page",
        "delete_page",    "delete_nodes",   "update_nodes",    "rename_nodes",    "move_to_page",
        "update_styles",  "wrap_in_frame",  "replace_tokens",  "set_theme_mode",  "create_variant",
        "reset_instance", "create_artboard", "duplicate_nodes", "create_instance", "detach_instance",
        "create_component",
    };
    for (std::string_view edit : edits)
        if (edit == name) return true;
    return false;
}

}  // namespace olvik::mcp_tools
