#pragma once
// Pictures of image shaders made ready for the GPU renderer: decoding (SVG or raster), sizing, the optional
// processor, the content hash; and the built-in sample pictures of the shader picker's previews.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "images/svg.h"
#include "shaders/catalog.h"
#include "shaders/image.h"
#include "shaders/process.h"
#include "shaders/result.h"

namespace olvik::shaders {

using Bytes = std::span<const std::uint8_t>;
using ::shaders::ImageData;
using ::shaders::Result;
using images::SvgTree;

// What preparing a picture asks of the image decoders.
struct Decoders {
    std::function<bool(Bytes)> looks_like_svg;
    std::function<Result<SvgTree>(Bytes)> svg_tree;     // failures read "invalid SVG: {}"
    std::function<Result<ImageData>(Bytes)> raster;     // 8-bit RGBA; failures in the decoders' own words
};

// The program's picture decoders: SVG sniffing and parsing, and every raster format it reads, guessed from
// the bytes, under the decoders' default limits.
const Decoders& standard_decoders();

// The picture the processors read: a decoded raster or a parsed SVG document.
class Source : public ::shaders::process::Source {
public:
    explicit Source(ImageData raster) : picture_(std::move(raster)) {}
    explicit Source(SvgTree svg) : picture_(std::move(svg)) {}
    std::pair<float, float> natural() const override;
    bool is_svg() const override { return std::holds_alternative<SvgTree>(picture_); }
    std::vector<std::uint8_t> draw(std::uint32_t width, std::uint32_t height) const override;

private:
    std::variant<ImageData, SvgTree> picture_;
};

// The document stretched to exactly width × height pixels, straight RGBA.
std::vector<std::uint8_t> rasterize(const SvgTree& svg, std::uint32_t width, std::uint32_t height);

// The size a picture is prepared at without a processor: small SVG documents scaled up so their shorter
// side is 1024 (the longer side at most 8192), anything else at its natural size.
std::pair<std::uint32_t, std::uint32_t> output_size(const Source& source);

// The cache key of a picture: SipHash-1-3 (zero key) of its length as a little-endian u64 and all its bytes.
std::uint64_t content_hash(Bytes bytes);

Result<ImageData> prepare_image(Bytes bytes, std::optional<std::string_view> processor,
                                const Decoders& decoders = standard_decoders());

// The embedded bytes of a sample picture ("diamond" or "photo"), or none.
std::optional<Bytes> sample_bytes(std::string_view sample);
// The data URL of a shader's sample picture, or none.
std::optional<std::string> sample_src(const ::shaders::Shader& shader);

}  // namespace olvik::shaders
