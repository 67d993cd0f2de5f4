#pragma once
// The background body of `export_image`: a rendered picture encoded, and written where the agent asked.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/images/compare.h"
#include "app/images/encode.h"
#include "design-core/base/result.h"

namespace olvik::mcp_tools {

struct ExportedImage {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> path;  // the file written, when a destination was given
};

// Encodes `picture` as PNG or JPEG and, with a destination already checked on the UI thread, writes the
// bytes there (an existing file only with `overwrite`). Runs on the background executor.
design_core::Result<ExportedImage, std::string> export_image(RgbaImage picture, exports::Format format,
                                                             std::optional<std::string> destination, bool overwrite);

}  // namespace olvik::mcp_tools
