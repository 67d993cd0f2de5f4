#pragma once
// The further tools, one function per tool, grouped by family: each reads its arguments with the shared
// readers, runs the design-core operation or the editor's, marks the layers it touched, lets the editor
// publish the change and answers with a short text and a structured object.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/mcp_tools/format.h"
#include "app/mcp_tools/local_images.h"
#include "app/mcp_tools/numbers.h"
#include "app/mcp_tools/readers.h"

namespace olvik::mcp_tools {

// A JSON boolean; any other value, or none, is absent.
inline std::optional<bool> arg_bool(const Json& args, std::string_view key) {
    if (!args.is_object()) return std::nullopt;
    auto found = args.find(key);
    if (found == args.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

// A JSON number holding a non-negative whole number; negative or fractional numbers are absent.
inline std::optional<std::size_t> arg_index(const Json& args, std::string_view key) {
    if (!args.is_object()) return std::nullopt;
    auto found = args.find(key);
    if (found == args.end()) return std::nullopt;
    if (found->is_number_unsigned()) return static_cast<std::size_t>(found->get<std::uint64_t>());
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(found->get<std::int64_t>());
    if (found->is_number_float()) {
        const double v = found->get<double>();
        if (v >= 0 && v == std::floor(v) && v < 9.0e15) return static_cast<std::size_t>(v);
    }
    return std::nullopt;
}

// Layer ids as agents read them: a JSON array of "n{}" texts.
inline Json id_list(const std::vector<design_core::NodeId>& ids) {
    Json list = Json::array();
    for (design_core::NodeId id : ids) list.push_back(id.to_string());
    return list;
}

inline std::string joined(const std::vector<design_core::NodeId>& ids) {
    std::string out;
    for (design_core::NodeId id : ids) out += (out.empty() ? "" : ", ") + id.to_string();
    return out;
}

// Pages (page_tools.cpp). A page is named by its index (0 is the first) or its exact name.
ToolResult list_pages(Editor& editor, const Json& args);
ToolResult create_page(Editor& editor, const Json& args);
ToolResult show_page(Editor& editor, const Json& args);
ToolResult update_page(Editor& editor, const Json& args);
ToolResult delete_page(Editor& editor, const Json& args);
ToolResult move_to_page(Editor& editor, const Json& args);

// Components and variants (component_tools.cpp).
ToolResult list_components(Editor& editor, const Json& args);
ToolResult create_component(Editor& editor, const Json& args);
ToolResult create_variant(Editor& editor, const Json& args);
ToolResult set_variant(Editor& editor, const Json& args);
ToolResult create_instance(Editor& editor, const Json& args);
ToolResult detach_instance(Editor& editor, const Json& args);
ToolResult reset_instance(Editor& editor, const Json& args);

// Edits of many layers (multi_tools.cpp).
ToolResult update_nodes(Editor& editor, const Json& args, LocalImages& images);
ToolResult set_texts(Editor& editor, const Json& args);
ToolResult rename_nodes(Editor& editor, const Json& args);
ToolResult wrap_in_frame(Editor& editor, const Json& args);
ToolResult ungroup(Editor& editor, const Json& args);

// Search and computed styles (query_tools.cpp).
ToolResult find_nodes(Editor& editor, const Json& args);
ToolResult get_computed_styles(Editor& editor, const Json& args);

// The viewport and diagnostics (view_tools.cpp).
ToolResult set_viewport(Editor& editor, const Json& args);
ToolResult set_debug_options(Editor& editor, const Json& args);

}  // namespace olvik::mcp_tools
