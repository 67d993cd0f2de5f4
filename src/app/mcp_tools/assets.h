#pragma once
// The background bodies of the asset tools: the bytes of a layer's picture copied out (`get_asset`), and
// a picture read or downloaded to be copied in (`add_asset`). Only picture bytes ever leave or enter: a
// file that holds anything else is refused, whatever an imported page or an agent names.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "design-core/base/result.h"
#include "images/image_store.h"

namespace olvik::mcp_tools {

// The most bytes one asset may have, read, decoded or downloaded.
inline constexpr std::uint64_t max_asset_bytes = 16ull << 20;

// What `get_asset` copies out, in owned copies made on the UI thread.
struct AssetRequest {
    std::optional<std::string> markup;          // a vector layer's SVG
    std::string source;                         // else an image source text
    std::optional<images::EmbedSource> stored;  // what the image store yields for it
    bool fetch_from_web = false;
    std::optional<std::string> destination;  // already checked where files may be written
    bool overwrite = false;
};

// {"mime_type", "source", "bytes", then "path" (written) or "data" (base64)}, or the error text.
design_core::Result<nlohmann::ordered_json, std::string> get_asset(AssetRequest request);

struct NewAsset {
    std::string name_hint;  // the file's name, or the address's last segment
    images::Bytes bytes;
};

// A local picture (`path`, absolute) or a download (`url`, http or https, only when fetching from the web
// is allowed); one of them must be given.
design_core::Result<NewAsset, std::string> add_asset(std::optional<std::string> path, std::optional<std::string> url,
                                                     bool fetch_from_web);

// The refusal of bytes that are no picture.
inline constexpr const char* not_an_image =
    "that file is not an image Olvik can read (PNG, JPEG, GIF, WebP, BMP or SVG)";

}  // namespace olvik::mcp_tools
