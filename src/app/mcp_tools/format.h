#pragma once
// What an agent reads of a document: the result items of a tool call, the one-line summary of a layer,
// the indented outline of a layer tree, the JSON description of layers, and the warnings about CSS a
// design keeps but the canvas does not draw. UI thread only, inside an update of the editor; these
// functions read and change nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "design-core/base/result.h"
#include "design-core/css/value.h"
#include "design-mcp/tool_host.h"

namespace olvik::mcp_tools {

using design_mcp::ToolContent;
using ordered_json = nlohmann::ordered_json;
using Json = nlohmann::ordered_json;
// The items of a tool's answer, or its error text.
using Items = std::vector<ToolContent>;
using ToolResult = design_core::Result<Items, std::string>;

// The CSS number form of layer summaries: at most three decimals, no trailing zeros, "0" for NaN.
using design_core::fmt_num;

// One text item.
Items text(std::string text);
// A text item, then a JSON item.
Items text_data(std::string text, ordered_json data);
// The value pretty-printed (two-space indent) as a text item, then the value as a JSON item; the JSON
// writer's error text when the value cannot be written (text that is not UTF-8).
ToolResult structured(const ordered_json& value);
// JSON as agents read it: two-space indentation; the writer's error when it fails.
design_core::Result<std::string, std::string> pretty(const ordered_json& value);

// `value` rounded to a tenth, halves away from zero.
double round_tenth(double value);

// "n12 <div> \"Card\" 320×200 flex-col absolute hidden — \"text\"": one line, no line break. An id that
// names no layer gives the id alone.
std::string summary(const Editor& editor, design_core::NodeId id);
// Appends the outline of the layer: two spaces per level, its summary, then its children while
// level + 1 < limit, else "… {n} children" one level deeper.
void tree(const Editor& editor, design_core::NodeId id, std::size_t level, std::size_t limit, std::string& out);
// `node_summary` with "child_count" (depth 1 or less) or "children" of depth - 1. An id that names no
// layer gives {"id": …, "child_count": 0}.
ordered_json tree_data(const Editor& editor, design_core::NodeId id, std::size_t depth);
// "id", "name", "tag", "kind", "parent", "node_revision", "hidden", "locked", "text" and, when laid out,
// "box_on_canvas". The layer must exist.
ordered_json node_summary(const Editor& editor, design_core::NodeId id);
// The warnings for extra declarations the canvas does not draw, one per property in byte order.
std::vector<std::string> unrendered(const Editor& editor, const std::vector<design_core::NodeId>& ids);

}  // namespace olvik::mcp_tools
