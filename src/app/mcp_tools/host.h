#pragma once
// What the further tools use of the host: the argument readers, the answer builders and the layer
// summaries. Until the host's own readers and formatters are in this tree they are kept here, with the
// texts the host gives them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "design-core/css/value.h"
#include "design-mcp/tool_host.h"

namespace olvik::mcp_host {

using Json = nlohmann::ordered_json;
using ToolContent = design_mcp::ToolContent;
template <typename T>
using HostResult = design_mcp::Result<T>;
using ToolResult = HostResult<std::vector<ToolContent>>;

// The local picture files one call names, read before the call reached the editor.
struct LocalImages {};

inline HostResult<std::optional<design_core::NodeId>> arg_id(const Editor& editor, const Json& args,
                                                             std::string_view key) {
    if (!args.is_object()) return std::optional<design_core::NodeId>{};
    auto found = args.find(key);
    if (found == args.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::optional<design_core::NodeId>{};
    const std::string& text = found->get_ref<const std::string&>();
    auto id = design_core::NodeId::parse(text);
    if (!id) return design_mcp::err("`" + text + "` is not a layer id (expected e.g. n12)");
    if (!editor.document.contains(*id))
        return design_mcp::err("no layer with id " + id->to_string() + "; call get_tree to see current ids");
    return std::optional<design_core::NodeId>{*id};
}

inline HostResult<std::vector<design_core::NodeId>> arg_ids(const Editor& editor, const Json& args,
                                                            std::string_view key) {
    std::vector<design_core::NodeId> ids;
    if (!args.is_object()) return ids;
    auto found = args.find(key);
    if (found == args.end() || !found->is_array()) return ids;
    for (const Json& element : *found) {
        const std::string text = element.is_string() ? element.get<std::string>() : std::string();
        auto id = design_core::NodeId::parse(text);
        if (!id) return design_mcp::err("`" + text + "` is not a layer id");
        if (!editor.document.contains(*id)) return design_mcp::err("no layer with id " + id->to_string());
        ids.push_back(*id);
    }
    return ids;
}

inline std::optional<std::string_view> arg_str(const Json& args, std::string_view key) {
    if (!args.is_object()) return std::nullopt;
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return std::string_view(found->get_ref<const std::string&>());
}

inline std::vector<ToolContent> text(std::string text) { return {ToolContent::text(std::move(text))}; }

inline std::vector<ToolContent> text_data(std::string text, Json data) {
    return {ToolContent::text(std::move(text)), ToolContent::json(std::move(data))};
}

inline std::string summary(const Editor& editor, design_core::NodeId id) {
    const design_core::Node* node = editor.document.get(id);
    if (!node) return id.to_string();
    std::string line = id.to_string() + " <" + (node->tag.empty() ? std::string("#text") : node->tag) + ">";
    if (node->name) line += " \"" + *node->name + "\"";
    if (const design_core::LayoutBox* box = editor.layout->get(id))
        line += " " + design_core::fmt_num(box->rect.w) + "×" + design_core::fmt_num(box->rect.h);
    if (node->hidden) line += " hidden";
    return line;
}

inline Json node_summary(const Editor& editor, design_core::NodeId id) {
    const design_core::Node* node = editor.document.get(id);
    OLVIK_CHECK(node != nullptr, "existing node");
    static constexpr const char* kinds[] = {"frame", "text", "image", "svg"};
    Json out = Json::object();
    out["id"] = id.to_string();
    out["name"] = node->display_name();
    out["tag"] = node->tag;
    out["kind"] = kinds[static_cast<int>(node->kind())];
    out["parent"] = node->parent ? Json(node->parent->to_string()) : Json(nullptr);
    out["node_revision"] = node->version;
    out["hidden"] = node->hidden;
    out["locked"] = node->locked;
    out["text"] = node->content.text_value() ? Json(*node->content.text_value()) : Json(nullptr);
    if (const design_core::LayoutBox* box = editor.layout->get(id))
        out["box_on_canvas"] = {{"x", box->rect.x}, {"y", box->rect.y}, {"width", box->rect.w}, {"height", box->rect.h}};
    return out;
}

}  // namespace olvik::mcp_host

namespace olvik::mcp_tools {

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
