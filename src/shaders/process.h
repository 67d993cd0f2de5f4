#pragma once
// Pictures of the three image shaders that do not sample the user's picture directly, made into the
// data images their fragment programs read: "heatmap" (multi-scale blurs of the luminance) and
// "liquid-metal" and "gem-smoke" (a Poisson field inside the picture's shape). CPU work only.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "shaders/image.h"

namespace shaders::process {

// The picture to process; the app implements it over decoded rasters and parsed SVG documents.
class Source {
public:
    virtual ~Source() = default;
    // The natural width and height: pixels for a raster, the document size for SVG.
    virtual std::pair<float, float> natural() const = 0;
    virtual bool is_svg() const = 0;
    // The picture stretched to exactly width × height: straight RGBA, rows top to bottom.
    virtual std::vector<std::uint8_t> draw(std::uint32_t width, std::uint32_t height) const = 0;
};

// A decoded picture as a Source (drawn by bilinear resampling where the size differs).
class RasterSource : public Source {
public:
    explicit RasterSource(ImageData image) : image_(std::move(image)) {}
    std::pair<float, float> natural() const override { return {float(image_.width), float(image_.height)}; }
    bool is_svg() const override { return false; }
    std::vector<std::uint8_t> draw(std::uint32_t width, std::uint32_t height) const override;

private:
    ImageData image_;
};

struct PoissonParams {
    int iterations = 0;
    int smoothing = 0;
    double inset = 0;
};

struct Filter {
    enum class Kind { Linear, Cubic } kind = Kind::Linear;
    double b = 1.0 / 3.0;  // Mitchell–Netravali parameters of Kind::Cubic
    double c = 1.0 / 3.0;
    double weight(double distance) const;
};

using Tap = std::pair<std::uint32_t, double>;

// The processed picture, or nothing for a name other than "heatmap", "liquid-metal" and "gem-smoke".
std::optional<ImageData> apply(std::string_view processor, const Source& source);

// A width × height transparent canvas with the source drawn at (x, y), `w` × `h` rounded half up.
std::vector<std::uint8_t> place(const Source& source, std::uint32_t width, std::uint32_t height, std::int64_t x,
                                std::int64_t y, double w, double h);
// One box-blur pass of a grey buffer: the mean of the window reaching `radius` each way, clipped.
std::vector<std::uint8_t> blur(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height,
                               std::uint32_t radius);
// Per target position, the (source index, weight) pairs of a resampling from `source` to `target` samples.
std::vector<std::vector<Tap>> taps(std::uint32_t source, std::uint32_t target, double target_length, Filter filter);
ImageData poisson(const Source& source, PoissonParams params);

// FNV-1a over a sequence of writes: each write takes its 8-byte little-endian words, then its remaining
// bytes (so a write under 8 bytes is the standard byte-wise FNV-1a).
class Fnv1a {
public:
    void write(std::span<const std::uint8_t> bytes);
    void write_u32(std::uint32_t value);
    std::uint64_t finish() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace shaders::process
