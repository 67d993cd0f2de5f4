/*
 * Connects the editor to the shader catalog through replaceable functions. Each lambda in
 * from_catalog looks its shader up at call time, by id or by position, and answers with nothing or
 * false when the catalog has no match. A separate helper picks colours for a growing list by
 * stepping the hue.
 */
#include "app/editor/shader_fills.h"

#include <algorithm>

#include "app/shaders/prepare.h"
#include "shaders/catalog.h"
#include "shaders/color.h"

namespace olvik {

ShaderFills ShaderFills::from_catalog() {
    ShaderFills fills;
    fills.from_attrs = [](const design_core::Attributes& attrs) { return ShaderSpec::from_attrs(attrs); };
    fills.processor = [](std::string_view id) -> std::optional<std::string> {
        const ::shaders::Shader* shader = ::shaders::catalog().shader(id);
        // Nothing comes back both for an unknown id and for a shader without a processor.
        return shader ? shader->processor : std::nullopt;
    };
    // As the picker gives a preset: an image shader with its sample picture as its "image".
    fills.preset_spec = [](std::size_t shader, std::size_t preset) -> std::optional<ShaderSpec> {
        const auto& shaders = ::shaders::catalog().shaders;
        // The shader position is tested first, because the second test indexes with it.
        if (shader >= shaders.size() || preset >= shaders[shader].presets.size()) return std::nullopt;
        ShaderSpec spec = ShaderSpec::from_preset(shaders[shader], preset);
        if (std::optional<std::string> sample = olvik::shaders::sample_src(shaders[shader])) spec.set("image", *sample);
        return spec;
    };
    fills.takes_image = [](std::string_view id) {
        const ::shaders::Shader* shader = ::shaders::catalog().shader(id);
        return shader && std::any_of(shader->uniforms.begin(), shader->uniforms.end(), [](const ::shaders::UniformRule& u) {
                   return u.kind == ::shaders::RuleKind::Image;
               });
    };
    fills.is_shader_attr = [](std::string_view name) { return ::shaders::is_shader_attr(name); };
    return fills;
}

std::string next_shader_color(std::size_t n) {
    // The hue wraps after nine steps: n = 8 gives 320, and n = 9 gives 0 again, the same colour as
    // n = 0.
    const std::string hsla = "hsla(" + std::to_string((n * 40) % 360) + ", 60%, 50%, 1)";
    return ::shaders::color::to_hex(::shaders::color::parse(hsla));
}

}  // namespace olvik
