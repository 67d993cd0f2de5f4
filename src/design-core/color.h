#pragma once
// A colour: red, green, blue (sRGB, gamma-encoded) and alpha, each 0 to 1.

namespace design_core {

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    bool operator==(const Color&) const = default;
};

}  // namespace design_core
