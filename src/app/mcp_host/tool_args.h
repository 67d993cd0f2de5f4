/*
 * Builds a tool's two-part answer and reads optional text and layer ids from a call's arguments. A
 * missing key or a value of the wrong type reads as absent, not as an error, so a caller must
 * check for itself that a required argument came; the elements of an id list are checked strictly.
 */
#pragma once
// Interim result builders and argument readers for the token, export, font and statistics tools; the
// host's shared ones replace them when they land.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "design-mcp/result.h"
#include "design-mcp/tool_host.h"

namespace olvik::mcp_host::interim {

inline std::vector<design_mcp::ToolContent> text_data(std::string text, nlohmann::ordered_json data) {
    std::vector<design_mcp::ToolContent> items;
    items.push_back(design_mcp::ToolContent::text(std::move(text)));
    items.push_back(design_mcp::ToolContent::json(std::move(data)));
    return items;
}

inline std::optional<std::string_view> arg_str(const nlohmann::ordered_json& arguments, std::string_view key) {
    if (!arguments.is_object()) return std::nullopt;
    auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string()) return std::nullopt;
    // The view points into the string inside `arguments`, so it is valid only while that value
    // lives unchanged.
    return std::string_view(found->get_ref<const std::string&>());
}

inline design_mcp::Result<std::vector<design_core::NodeId>> arg_ids(const Editor& editor,
                                                                    const nlohmann::ordered_json& arguments,
                                                                    std::string_view key) {
    std::vector<design_core::NodeId> ids;
    if (!arguments.is_object()) return ids;
    auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_array()) return ids;
    for (const nlohmann::ordered_json& element : *found) {
        // A non-string element becomes empty text, and parse decides on it.
        const std::string text = element.is_string() ? element.get<std::string>() : std::string();
        std::optional<design_core::NodeId> id = design_core::NodeId::parse(text);
        if (!id) return design_mcp::err("`" + text + "` is not a layer id");
        // The first bad id ends the read without a partial list; repeated ids are kept, in call
        // order.
        if (!editor.document.contains(*id)) return design_mcp::err("no layer with id " + id->to_string());
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace olvik::mcp_host::interim
