/*
 * Answers whether a tool name is in a fixed list of document-changing tools.
 */
#include "app/mcp_tools/document_edits.h"

#include <algorithm>
#include <array>

namespace olvik::mcp_tools {

namespace {

// The size is written out, so change it along with the list: too many names don't compile, and too
// few leave empty entries that would match an empty tool name.
constexpr std::array<std::string_view, 26> document_edits{
    "ungroup",        "set_text",        "set_texts",       "write_html",      "set_tokens",
    "move_nodes",     "rename_node",     "set_variant",     "create_page",     "update_page",
    "delete_page",    "delete_nodes",    "update_nodes",    "rename_nodes",    "move_to_page",
    "update_styles",  "wrap_in_frame",   "replace_tokens",  "set_theme_mode",  "create_variant",
    "reset_instance", "create_artboard", "duplicate_nodes", "create_instance", "detach_instance",
    "create_component",
};

}  // namespace

bool is_document_edit(std::string_view tool) {
    return std::find(document_edits.begin(), document_edits.end(), tool) != document_edits.end();
}

}  // namespace olvik::mcp_tools
