#pragma once
// Canvas geometry in CSS pixels: plain 32-bit float records shared by the document, vector paths and
// the canvas tools.

namespace design_core {

struct Point {
    float x = 0;
    float y = 0;

    bool operator==(const Point&) const = default;
};

struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    bool operator==(const Rect&) const = default;
};

}  // namespace design_core
