#include "app/shaders/prepare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "app/shaders/siphash.h"

namespace olvik::shaders::samples {
extern const std::uint8_t diamond[];
extern const std::size_t diamond_size;
}  // namespace olvik::shaders::samples

namespace olvik::shaders {
namespace {

constexpr float kSvgShorterSide = 1024;
// The longer side of a prepared SVG picture, the renderer's texture limit.
constexpr float kLongestSide = 8192;

std::uint32_t side(float value) { return std::uint32_t(std::clamp(std::round(value), 1.0f, 4294967295.0f)); }

// Standard Base64 (RFC 4648 §4) with "=" padding.
std::string base64(Bytes bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (n > 1) group |= std::uint32_t(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

}  // namespace

std::pair<float, float> Source::natural() const {
    if (const auto* svg = std::get_if<SvgTree>(&picture_)) return {svg->width, svg->height};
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
    if (!svg.handle || !(svg.width > 0) || !(svg.height > 0)) return out;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return out;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, double(width) / svg.width, double(height) / svg.height);
    const RsvgRectangle viewport{0, 0, svg.width, svg.height};
    rsvg_handle_render_document(svg.handle.get(), cr, &viewport, nullptr);  // a failed element leaves it blank
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    // Cairo's ARGB32 is premultiplied, one native-endian 32-bit word per pixel.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* row = data + std::size_t(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, row + x * 4, 4);
            const std::uint32_t a = word >> 24;
            const std::uint8_t premultiplied[3] = {std::uint8_t(word >> 16), std::uint8_t(word >> 8), std::uint8_t(word)};
            std::uint8_t* o = &out[(std::size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                if (a == 255) o[c] = premultiplied[c];
                else if (a == 0) o[c] = 0;
                else o[c] = std::uint8_t(std::clamp(premultiplied[c] / (a / 255.0) + 0.5, 0.0, 255.0));
            }
            o[3] = std::uint8_t(a);
        }
    }
    cairo_surface_destroy(surface);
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

std::uint64_t content_hash(Bytes bytes) {
    SipHash13 hasher;
    hasher.write_u64(bytes.size());
    hasher.write(bytes);
    return hasher.finish();
}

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
    return std::nullopt;  // the "photo" sample is not shipped
}

std::optional<std::string> sample_src(const ::shaders::Shader& shader) {
    if (!shader.sample) return std::nullopt;
    const auto bytes = sample_bytes(*shader.sample);
    if (!bytes) return std::nullopt;
    const char* mime = *shader.sample == "diamond" ? "image/svg+xml" : "image/webp";
    return "data:" + std::string(mime) + ";base64," + base64(*bytes);
}

}  // namespace olvik::shaders
