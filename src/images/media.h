#pragma once
// Pictures from outside a design as media items: an HTML snippet of one image or SVG element, with the
// bytes to embed under a name made from their content, and the raster's pixel size.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design-core/base/result.h"
#include "images/format.h"
#include "images/render_image.h"

namespace olvik::media {

struct Asset {
    std::string name;
    std::shared_ptr<const images::Bytes> bytes;
};

struct Media {
    std::string html;
    std::optional<Asset> asset;
    std::optional<images::PixelSize> size;
};

struct AssetName {
    std::string name;
    std::optional<images::PixelSize> size;  // absent for SVG
};

// "{stem}-{hash}.{ext}": the hint with every character but ASCII letters and digits as "-", trimmed of
// "-" ("asset" when empty), the first 8 bytes of the SHA-256 digest in hexadecimal, the format's extension.
std::optional<AssetName> asset_name(std::string_view hint, std::span<const std::uint8_t> bytes);

// The first 8 bytes of the SHA-256 digest of the bytes as 16 lower-case hexadecimal digits.
std::string content_hash(std::span<const std::uint8_t> bytes);

// The pixel size a raster picture's header gives, upright by its EXIF orientation.
std::optional<images::PixelSize> raster_size(std::span<const std::uint8_t> bytes);

// A path whose extension is png, jpg, jpeg, gif, webp, bmp or svg, in any ASCII case.
bool is_media_path(std::string_view path);

// The SVG element of a text, from its first "<svg" to after its last "</svg>", with the name first.
std::optional<std::string> svg(std::string_view markup, std::string_view name);

// '<img data-name="…" src="…" style="width: Wpx; height: Hpx">'.
std::string raster(std::string_view name, std::string_view src, std::uint32_t width, std::uint32_t height);

enum class ClipboardFormat { Png, Jpeg, WebP, Gif, Svg, Bmp, Tiff, Other };

struct ClipboardImage {
    ClipboardFormat format = ClipboardFormat::Other;
    images::Bytes bytes;
};

// A pasted picture embedded as "pasted-{hash}.{ext}"; formats other than PNG, JPEG, WebP and GIF are
// encoded again as PNG.
std::optional<Media> from_clipboard(const ClipboardImage& image);

}  // namespace olvik::media
