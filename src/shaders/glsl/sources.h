#pragma once
// The package's GLSL ES 3.00 sources, by catalog shader id.

#include <optional>
#include <string_view>

namespace shaders::glsl {

std::string_view vertex_source();
// The fragment source of exactly this id; nothing for any other text.
std::optional<std::string_view> fragment_source(std::string_view id);

}  // namespace shaders::glsl
