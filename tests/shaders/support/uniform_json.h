#pragma once
// Uniform values as JSON, for the driver and the tests: numbers, booleans, [r, g, b, a] colours, lists of
// them, {"image": source} and {"noise": true}.

#include "shaders/params.h"

namespace shaders::testing {

inline Json to_json(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

inline Json to_json(const Uniform& u) {
    struct Visit {
        Json operator()(float v) const { return v; }
        Json operator()(bool v) const { return v; }
        Json operator()(const Color& c) const { return to_json(c); }
        Json operator()(const std::vector<Color>& list) const {
            Json out = Json::array();
            for (const Color& c : list) out.push_back(to_json(c));
            return out;
        }
        Json operator()(const uniform::Image& i) const { return {{"image", i.source}}; }
        Json operator()(const uniform::Noise&) const { return {{"noise", true}}; }
    };
    return std::visit(Visit{}, u);
}

inline Json to_json(const Uniforms& list) {
    Json out = Json::object();
    for (const auto& [name, value] : list) out[name] = to_json(value);
    return out;
}

}  // namespace shaders::testing
