/*
 * Turns an Ask into its row of tool_table, and that row into the JSON arguments of one call. A
 * caller looks up the shape first, then passes it on with the ids it has.
 */
#include "app/paper_client/tools.h"

#include "design-core/base/check.h"

namespace olvik::paper {

const ToolShape& tool_for(Ask ask) {
    for (const ToolShape& shape : tool_table)
        if (shape.ask == ask) return shape;
    design_core::invariant_failed("a Paper ask without its tool", __FILE__, __LINE__);
}

nlohmann::ordered_json arguments_for(const ToolShape& shape, std::optional<std::string_view> file_id,
                                     std::optional<std::string_view> node_id) {
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    // An id is sent only when the row names an argument for it and the caller gave one; a missing
    // id is left out, not reported.
    if (!shape.file_argument.empty() && file_id) arguments[std::string(shape.file_argument)] = std::string(*file_id);
    if (!shape.node_argument.empty() && node_id) arguments[std::string(shape.node_argument)] = std::string(*node_id);
    if (!shape.fixed_argument.empty()) arguments[std::string(shape.fixed_argument)] = std::string(shape.fixed_value);
    return arguments;
}

}  // namespace olvik::paper
