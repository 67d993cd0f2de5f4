#pragma once
// Picture comparison: how far a rendering is from a reference, pixel by pixel, with the regions where the
// differences are densest and an overlay that shows them in red on a faded copy of the reference.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace olvik {

// An 8-bit RGBA picture with straight alpha, rows from the top.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4

    static RgbaImage blank(std::uint32_t width, std::uint32_t height) {
        return RgbaImage{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    }
    bool operator==(const RgbaImage&) const = default;
};

namespace compare {

struct Region {
    std::uint32_t x = 0, y = 0, w = 0, h = 0;
    double share = 0;  // of the cell's pixels that differ
};

struct Bounds {
    std::uint32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Bounds&) const = default;
};

struct Comparison {
    std::vector<Region> regions;  // at most 8 grid cells with differences, densest first
    RgbaImage overlay;            // the reference in light grey, differing pixels red
    double differing_share = 0;
    double mean_difference = 0;
    std::optional<Bounds> bounds;  // around every differing pixel
};

// Compares `rendering`, resized to the reference's size when it differs, with `reference`. A pixel differs
// when its largest channel difference, both flattened onto white, is above `threshold` (0..1).
Comparison diff(RgbaImage rendering, const RgbaImage& reference, float threshold);

// Resampled to exactly `width` × `height` (0 counts as 1) with a triangle filter, as image tools resize.
RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace compare
}  // namespace olvik
