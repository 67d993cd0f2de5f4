#pragma once
// What the further tools use of the host: the argument readers, the answer builders, the layer
// summaries and the call's pre-read pictures.

#include <nlohmann/json.hpp>

#include "app/mcp_host/format.h"
#include "app/mcp_host/transaction.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_tools {

using Json = nlohmann::ordered_json;

}  // namespace olvik::mcp_tools
