#pragma once
// The MCP library's results (the one `base::Result`, with an error text by default) and its one stop for
// broken invariants.

#include <string>

#include "base/result.h"

namespace design_mcp {

// Stops the program with a fixed message: a fault of this library's own data, never of outside input.
[[noreturn]] void invariant_failed(const std::string& message);

using base::Err;
using base::err;
using base::Result;
using base::Unit;

}  // namespace design_mcp
