#pragma once
// What the host's own tools and its routing take from the pieces every tool shares (result items, layer
// descriptions, argument readers, numbers), under the host's names.

#include "app/mcp_tools/format.h"
#include "app/mcp_tools/numbers.h"
#include "app/mcp_tools/readers.h"

namespace olvik::mcp_host {

using mcp_tools::Items;
using mcp_tools::ordered_json;
using mcp_tools::ToolContent;
using mcp_tools::ToolResult;

using mcp_tools::fmt_num;
using mcp_tools::node_summary;
using mcp_tools::pretty;
using mcp_tools::round_tenth;
using mcp_tools::structured;
using mcp_tools::summary;
using mcp_tools::text;
using mcp_tools::text_data;
using mcp_tools::tree;
using mcp_tools::tree_data;
using mcp_tools::unrendered;

using mcp_tools::arg_id;
using mcp_tools::arg_id_element;
using mcp_tools::arg_ids;
using mcp_tools::arg_str;
using mcp_tools::ArgResult;

using mcp_tools::arg_clamped;
using mcp_tools::arg_double;
using mcp_tools::arg_flag;
using mcp_tools::arg_number;
using mcp_tools::float_json;

}  // namespace olvik::mcp_host
