#include "app/editor/shader_fills.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "design-core/color/color.h"

namespace olvik {
namespace {

std::string kebab(std::string_view camel) {
    std::string out;
    for (char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

std::string value_text(const nlohmann::ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

std::vector<std::string> ShaderSpec::colors() const {
    std::vector<std::string> out;
    auto found = params.find("colors");
    if (found == params.end() || !found->is_array()) return out;
    for (const auto& c : *found)
        if (c.is_string()) out.push_back(c.get<std::string>());
    return out;
}

void ShaderSpec::set(std::string_view name, nlohmann::ordered_json value) {
    params[std::string(name)] = std::move(value);
}

design_core::Attributes ShaderSpec::to_attrs() const {
    design_core::Attributes out{{"data-shader", id}};
    for (const auto& [name, value] : params.items()) out.emplace_back("data-" + kebab(name), value_text(value));
    return out;
}

std::string color_hex(std::string_view css_color) {
    auto parsed = design_core::Color::parse(css_color);
    const design_core::Color c = parsed ? *parsed : design_core::Color{};
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char text[10];
    if (byte(c.a) == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return text;
}

std::string next_shader_color(std::size_t n) {
    return color_hex("hsla(" + std::to_string((n * 40) % 360) + ", 60%, 50%, 1)");
}

}  // namespace olvik
