#pragma once
// What the editor needs of the shader library and the shader picker: a node's shader fill read from and
// written to its attributes (`ShaderSpec`), the image processor of a catalog shader, the catalog's
// presets and which shaders take a picture. The defaults answer from the shader catalog; tests may give
// their own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/document/node.h"
#include "shaders/params.h"

namespace olvik {

using ShaderSpec = ::shaders::ShaderSpec;

struct ShaderFills {
    // The node's fill, or nothing unless "data-shader" names a catalog shader.
    std::function<std::optional<ShaderSpec>(const design_core::Attributes&)> from_attrs;
    // The catalog's image processor of a shader.
    std::function<std::optional<std::string>(std::string_view shader)> processor;
    // Preset `preset` of the catalog's shader number `shader`.
    std::function<std::optional<ShaderSpec>(std::size_t shader, std::size_t preset)> preset_spec;
    // Does the catalog shader have a parameter of the image kind?
    std::function<bool(std::string_view shader)> takes_image;
    // "data-shader", "data-image" and "data-" plus the kebab-case name of any catalog parameter.
    std::function<bool(std::string_view name)> is_shader_attr;

    // The catalog's answers.
    static ShaderFills from_catalog();
};

// The colour with hue (n × 40) mod 360 for a list of n colours: "hsla({}, 60%, 50%, 1)" read and written
// as hex text by the shader library's colour functions.
std::string next_shader_color(std::size_t n);

}  // namespace olvik
