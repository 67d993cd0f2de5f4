#pragma once
// The Paper Shaders package's data, embedded at build time by scripts/shaders/extract.mjs.

#include <span>
#include <string_view>

namespace shaders::embedded {

struct Source {
    std::string_view id;
    std::string_view text;
};

// paper/catalog.json: the shaders, parameters, controls, presets and uniform rules.
std::string_view catalog_text();
// The GLSL ES 3.00 vertex shader every fill is drawn with.
std::string_view vertex_source();
// One fragment shader per catalog shader, in catalog order.
std::span<const Source> fragment_sources();
// The package's noise texture: a 128 × 128 PNG.
std::span<const unsigned char> noise_png();

}  // namespace shaders::embedded
