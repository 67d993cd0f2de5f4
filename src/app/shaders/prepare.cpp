#include "app/shaders/prepare.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/images/encode.h"
#include "design-core/base/hash.h"
#include "images/decode.h"

namespace olvik::shaders::samples {
extern const std::uint8_t diamond[];
extern const std::size_t diamond_size;
extern const std::uint8_t photo[];
extern const std::size_t photo_size;
}  // namespace olvik::shaders::samples

namespace olvik::shaders {
namespace {

constexpr float kSvgShorterSide = 1024;
// The longer side of a prepared SVG picture, the renderer's texture limit.
constexpr float kLongestSide = 8192;

std::uint32_t side(float value) { return std::uint32_t(std::clamp(std::round(value), 1.0f, 4294967295.0f)); }

}  // namespace

const Decoders& standard_decoders() {
    static const Decoders decoders{
        [](Bytes bytes) { return images::looks_like_svg(bytes); },
        [](Bytes bytes) -> Result<SvgTree> {
            auto tree = images::svg_tree(bytes);
            if (!tree) return ::shaders::err(std::move(tree).error());
            return std::move(tree).value();
        },
        [](Bytes bytes) -> Result<ImageData> {
            auto decoded = images::decode_raster(bytes);
            if (!decoded) return ::shaders::err(std::move(decoded).error());
            ImageData image;
            image.width = decoded->width;
            image.height = decoded->height;
            image.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(decoded->rgba));
            return image;
        },
    };
    return decoders;
}

std::pair<float, float> Source::natural() const {
    if (const auto* svg = std::get_if<SvgTree>(&picture_)) return {svg->size().width, svg->size().height};
    const auto& raster = std::get<ImageData>(picture_);
    return {float(raster.width), float(raster.height)};
}

std::vector<std::uint8_t> Source::draw(std::uint32_t width, std::uint32_t height) const {
    if (const auto* svg = std::get_if<SvgTree>(&picture_)) return rasterize(*svg, width, height);
    return ::shaders::process::RasterSource(std::get<ImageData>(picture_)).draw(width, height);
}

std::vector<std::uint8_t> rasterize(const SvgTree& svg, std::uint32_t width, std::uint32_t height) {
    width = std::max(1u, width);
    height = std::max(1u, height);
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    const auto [w, h] = svg.size();
    if (!(w > 0) || !(h > 0)) return out;
    // A document that cannot be drawn leaves the picture transparent.
    const auto drawn = svg.render(width, height, double(width) / w, double(height) / h);
    if (!drawn) return out;

    // Premultiplied blue, green, red, alpha in; straight red, green, blue, alpha out.
    const std::vector<std::uint8_t>& bgra = *drawn;
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const std::uint32_t a = bgra[i + 3];
        const std::uint8_t premultiplied[3] = {bgra[i + 2], bgra[i + 1], bgra[i]};
        for (int c = 0; c < 3; ++c) {
            if (a == 255) out[i + c] = premultiplied[c];
            else if (a == 0) out[i + c] = 0;
            else out[i + c] = std::uint8_t(std::clamp(premultiplied[c] / (a / 255.0) + 0.5, 0.0, 255.0));
        }
        out[i + 3] = std::uint8_t(a);
    }
    return out;
}

std::pair<std::uint32_t, std::uint32_t> output_size(const Source& source) {
    const auto [w, h] = source.natural();
    if (!source.is_svg()) return {side(w), side(h)};
    float width = w, height = h;
    if (w >= 1 && h >= 1 && w < kSvgShorterSide && h < kSvgShorterSide) {
        const float ratio = w / h;
        if (ratio > 1) {
            width = ratio * kSvgShorterSide;
            height = kSvgShorterSide;
        } else {
            width = kSvgShorterSide;
            height = kSvgShorterSide / ratio;
        }
    }
    // A long thin or a very large document would otherwise ask for gigabytes of pixels.
    if (const float longer = std::max(width, height); longer > kLongestSide) {
        width = width / longer * kLongestSide;
        height = height / longer * kLongestSide;
    }
    return {side(width), side(height)};
}

std::uint64_t content_hash(Bytes bytes) { return design_core::hash_bytes(bytes); }

Result<ImageData> prepare_image(Bytes bytes, std::optional<std::string_view> processor, const Decoders& decoders) {
    std::optional<Source> source;
    if (decoders.looks_like_svg(bytes)) {
        auto svg = decoders.svg_tree(bytes);
        if (!svg) return ::shaders::err(svg.error());
        source.emplace(std::move(svg).value());
    } else {
        auto raster = decoders.raster(bytes);
        if (!raster) return ::shaders::err(raster.error());
        source.emplace(std::move(raster).value());
    }
    if (processor) {
        auto processed = ::shaders::process::apply(*processor, *source);
        if (!processed) return ::shaders::err("unknown processor " + std::string(*processor));
        return std::move(*processed);
    }
    const auto [width, height] = output_size(*source);
    ImageData image;
    image.pixels = std::make_shared<const std::vector<std::uint8_t>>(source->draw(width, height));
    image.hash = content_hash(bytes);
    image.width = width;
    image.height = height;
    return image;
}

std::optional<Bytes> sample_bytes(std::string_view sample) {
    if (sample == "diamond") return Bytes(samples::diamond, samples::diamond_size);
    if (sample == "photo") return Bytes(samples::photo, samples::photo_size);
    return std::nullopt;
}

std::optional<std::string> sample_src(const ::shaders::Shader& shader) {
    if (!shader.sample) return std::nullopt;
    const auto bytes = sample_bytes(*shader.sample);
    if (!bytes) return std::nullopt;
    const char* mime = *shader.sample == "diamond" ? "image/svg+xml" : "image/webp";
    return "data:" + std::string(mime) + ";base64," + exports::base64(*bytes);
}

}  // namespace olvik::shaders
