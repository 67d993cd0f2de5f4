#pragma once
// A shader fill as it lives on a node: the attribute "data-shader" with a catalog shader's id, one
// "data-" attribute per parameter and "data-image" for an image shader's picture. `ShaderSpec` reads and
// writes that form exactly and looks parameters up through the shader's default preset.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shaders/catalog.h"
#include "shaders/color.h"
#include "shaders/json.h"

namespace shaders {

using Attr = std::pair<std::string, std::string>;

// The value of one uniform of a fill's fragment program.
namespace uniform {
struct Image {
    std::string source;  // the fill's own picture, or empty
    bool operator==(const Image&) const = default;
};
struct Noise {
    bool operator==(const Noise&) const = default;
};
}  // namespace uniform
using Uniform = std::variant<float, bool, Color, std::vector<Color>, uniform::Image, uniform::Noise>;
using Uniforms = std::vector<std::pair<std::string, Uniform>>;

struct ShaderSpec {
    std::string id;
    Json params = Json::object();  // parameter name to value; replacing a value keeps its position

    // The fill of a node's attributes, or nothing when the node has no valid fill.
    static std::optional<ShaderSpec> from_attrs(std::span<const Attr> attrs);
    // The shader's id with a copy of that preset's values; no values for an index past the end.
    static ShaderSpec from_preset(const Shader& shader, std::size_t index);
    // The fill's attributes, "data-shader" first.
    std::vector<Attr> to_attrs() const;

    // The fill's own value of `name`, else the default preset's; nothing when neither has one.
    const Json* get(std::string_view name) const;
    double number(std::string_view name) const;
    std::string string(std::string_view name) const;
    std::vector<std::string> colors() const;
    void set(std::string_view name, Json value);

    // The values of the shader's uniform rules for this fill, in the rules' order.
    Uniforms uniforms() const;
};

// An attribute's text read for a parameter whose default value is `fallback`: nothing when the text does
// not suit the default's kind.
std::optional<Json> parse_value(std::string_view text, const Json* fallback);
// The text a parameter value is written as.
std::string value_text(const Json& value);
// Is `name` an attribute that can belong to a shader fill (of any shader)?
bool is_shader_attr(std::string_view name);
std::string camel(std::string_view kebab_name);
std::string kebab(std::string_view camel_name);

}  // namespace shaders
