#pragma once
// The guard of every agent edit: the revision the agent last read, passed back as `if_revision`.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "design-core/base/result.h"

namespace olvik::mcp_documents {

// `value` as an unsigned 64-bit revision: a non-negative integer, also when written with a fraction or
// an exponent that leave it whole (5.0, 5e0), as the argument schema counts it; nothing otherwise.
std::optional<std::uint64_t> revision_value(const nlohmann::ordered_json& value);

// Passes when `arguments` has no "if_revision" or it equals `current`; otherwise "if_revision must be an
// unsigned integer" or "Document changed: expected revision {}, current revision {}. Re-read before
// editing."
design_core::Result<design_core::Unit, std::string> check_revision(std::uint64_t current,
                                                                   const nlohmann::ordered_json& arguments);

}  // namespace olvik::mcp_documents
