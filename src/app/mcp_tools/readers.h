#pragma once
// The readers of tool arguments that every tool shares: layer ids and texts, with the error texts agents
// read when they pass a wrong id.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "design-core/base/result.h"
#include "design-core/document/node.h"

namespace olvik::mcp_tools {

template <typename T>
using ArgResult = design_core::Result<T, std::string>;

// The layer named by `arguments[key]`: nothing when the key is absent, not a string or empty;
// "`{}` is not a layer id (expected e.g. n12)" or "no layer with id {}; call get_tree to see current
// ids" when the text names no layer of the document (any page).
ArgResult<std::optional<design_core::NodeId>> arg_id(const Editor& editor, const nlohmann::ordered_json& arguments,
                                                     std::string_view key);

// The layers of the array `arguments[key]` in order, duplicates kept; empty when the key is absent or
// not an array. The first bad element decides: "`{}` is not a layer id" (a non-string reads as empty
// text) or "no layer with id {}".
ArgResult<std::vector<design_core::NodeId>> arg_ids(const Editor& editor, const nlohmann::ordered_json& arguments,
                                                    std::string_view key);

// One element of an id array as `arg_ids` reads it.
ArgResult<design_core::NodeId> arg_id_element(const Editor& editor, const nlohmann::ordered_json& element);

// `arguments[key]` when it is a string (the empty string too), borrowed from `arguments`.
std::optional<std::string_view> arg_str(const nlohmann::ordered_json& arguments, std::string_view key);

}  // namespace olvik::mcp_tools
