#pragma once
// Files agents name: every path must be absolute, and a file the program writes for an agent must carry
// an accepted extension, lie in an existing folder inside the folders agents may write to (compared
// after resolving links, component by component) and not be a link itself. Writes replace a file only
// with `overwrite`, and never leave a partial file behind.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::mcp_tools {

template <typename T>
using Result = design_core::Result<T, std::string>;

// The path unchanged when it starts with "/"; otherwise "path must be absolute". Nothing is expanded.
Result<std::string> absolute_path(std::string_view path);

// The canonical folders agents may write to, in order: Documents, ~/Desktop, ~/Downloads, ~/Pictures,
// the temporary folder and the folder of `document_file`. A folder that cannot be resolved is left out.
std::vector<std::string> output_roots(const std::optional<std::string>& document_file);

// The path as written when it may be written for an agent; otherwise the text that says why.
// `extensions` are lower case, in the order the message lists them.
Result<std::string> output_path(std::string_view path, const std::vector<std::string>& extensions,
                                const std::optional<std::string>& document_file);

// Writes the bytes to a temporary file in the destination's folder (0666 before the mask) and renames
// it into place; without `overwrite` an existing destination fails with "{path}: File exists ...". On
// any failure the temporary file is removed and the destination is as it was.
Result<design_core::Unit> write_output(std::string_view path, std::span<const std::uint8_t> bytes, bool overwrite);

}  // namespace olvik::mcp_tools
