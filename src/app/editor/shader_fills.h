#pragma once
// What the editor needs of the shader library and its picker: reading a node's shader fill from its
// attributes, writing one back, the image processor of a catalog shader and the catalog's presets. The
// catalog ships empty, so no node has a fill; a document's fills are kept as attributes all the same.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design-core/document/node.h"

namespace olvik {

// A node's shader fill: a catalog shader's id and the parameter values set on the node, in order.
struct ShaderSpec {
    std::string id;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();

    // The "colors" parameter's colour texts; empty without one.
    std::vector<std::string> colors() const;
    // Inserts or replaces one parameter, keeping the position of a replaced one.
    void set(std::string_view name, nlohmann::ordered_json value);
    // "data-shader" first, then "data-" and the kebab-case name of each parameter.
    design_core::Attributes to_attrs() const;
};

struct ShaderFills {
    // The node's fill, or nothing unless "data-shader" names a catalog shader.
    std::function<std::optional<ShaderSpec>(const design_core::Attributes&)> from_attrs =
        [](const design_core::Attributes&) { return std::optional<ShaderSpec>(); };
    // The catalog's image processor of a shader.
    std::function<std::optional<std::string>(std::string_view shader)> processor =
        [](std::string_view) { return std::optional<std::string>(); };
    // Preset `preset` of catalog shader `shader`.
    std::function<std::optional<ShaderSpec>(std::size_t shader, std::size_t preset)> preset_spec =
        [](std::size_t, std::size_t) { return std::optional<ShaderSpec>(); };
    // Does the catalog shader have a parameter of the image kind?
    std::function<bool(std::string_view shader)> takes_image = [](std::string_view) { return false; };
    // "data-shader", "data-image" and "data-" plus the kebab-case name of a catalog parameter.
    std::function<bool(std::string_view name)> is_shader_attr = [](std::string_view name) {
        return name == "data-shader" || name == "data-image";
    };
};

// The colour with hue (n × 40) mod 360 for a list of n colours, "hsla({}, 60%, 50%, 1)" written as
// "#rrggbb" hex text.
std::string next_shader_color(std::size_t n);

// "#rrggbb", or "#rrggbbaa" when not opaque.
std::string color_hex(std::string_view css_color);

}  // namespace olvik
