/*
 * Encodes a picture and, if a destination is given, writes the bytes there; the first step that
 * fails ends the call with its error.
 */
#include "app/mcp_tools/export_image.h"

#include "app/mcp_tools/output.h"

namespace olvik::mcp_tools {

design_core::Result<ExportedImage, std::string> export_image(RgbaImage picture, exports::Format format,
                                                             std::optional<std::string> destination, bool overwrite) {
    auto bytes = exports::encode(std::move(picture), format);
    if (!bytes.ok()) return design_core::err(std::move(bytes).error());
    ExportedImage out{std::move(bytes).value(), std::nullopt};
    if (destination) {
        auto written = write_output(*destination, out.bytes, overwrite);
        if (!written.ok()) return design_core::err(std::move(written).error());
        // Set only after the write succeeded, so a path in the result means the file was written.
        out.path = std::move(destination);
    }
    return out;
}

}  // namespace olvik::mcp_tools
