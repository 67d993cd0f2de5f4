#pragma once
// Outer box shadows of a rounded box rendered on the processor (CSS Backgrounds 3 §7.1): each drop a
// Gaussian-blurred, spread and offset copy of the box, composed in list order and cut out where the box
// itself covers the pixel. The blur is evaluated analytically: across a row with the error function, down
// the rows with a four-point quadrature, one `ShadowRow` per drop and row.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "images/render_image.h"

namespace olvik::images {

// One outer shadow as the renderer resolved it, CSS pixels, straight-alpha colour.
struct Drop {
    std::array<float, 4> color{0, 0, 0, 1};
    float x = 0, y = 0, blur = 0, spread = 0;

    // "Drop { color: [r, g, b, a], x: …, y: …, blur: …, spread: … }" with shortest round-trip numbers.
    std::string debug_text() const;
    bool operator==(const Drop&) const = default;
};

// Corner radii: top-left, top-right, bottom-right, bottom-left.
using Radii = std::array<float, 4>;

// The corner radius grown by a spread: CSS Backgrounds 3 §7.1.1 (the spread radius rule).
float spread_radius(float radius, float spread);

// A drop's rectangle and blur samples for one row of the image.
struct ShadowRow {
    struct Sample {
        float extent = 0;  // the half-width of the rectangle at the sample
        float weight = 0;
    };
    std::array<Sample, 4> left{}, right{};
    float rect_left = 0, rect_top = 0, rect_width = 0, rect_height = 0;
    Radii radii{};
    std::array<float, 4> color{};
    float row = 0, sigma = 0, pixel = 0, center_x = 0, k = 0;

    static ShadowRow make(const Radii& box_radii, const Drop& drop, float row_y, float box_width,
                          float box_height, float pixel_size);

    // The drop's coverage at x on this row, 0 to 1, before its alpha.
    float value(float x) const;
};

struct Bounds {
    float x = 0, y = 0, width = 0, height = 0;
};

// Straight-alpha RGBA of the drops over `bounds` (box coordinates) at `scale` device pixels per CSS
// pixel; pixel (u, v) shows (bounds.x + (u + 0.5) ÷ scale, bounds.y + (v + 0.5) ÷ scale).
RgbaBuffer render_shadow(const Radii& radii, const std::vector<Drop>& drops, const Bounds& bounds,
                         float width, float height, float scale);

// The text a shadow image is cached under: box size, radii, drops and scale joined by ":".
std::string shadow_key_text(const Radii& radii, const std::vector<Drop>& drops, float width, float height,
                            float scale);

}  // namespace olvik::images
