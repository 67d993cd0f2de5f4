/*
 * Builds one JSON tree by walking the catalog's shaders in stored order and, inside each, its
 * params, controls, presets and uniform rules. Unset optional values leave their key out, while
 * those four lists are written even when empty, so a reader can tell a missing limit from an empty
 * list.
 */
#pragma once
// The parsed catalog written back as JSON (what the reader kept), for the driver and the tests.

#include "shaders/catalog.h"

namespace shaders::testing {

inline Json to_json(const Catalog& c) {
    // Tests whether a value is present, not whether it is non-zero: a min holding 0 is written as
    // 0, while an unset one adds no key at all, not even a null.
    const auto opt = [](Json& out, const char* key, const auto& value) {
        if (value) out[key] = *value;
    };
    Json root = {{"version", c.version},
                 {"defaultMaxPixelCount", c.default_max_pixel_count},
                 {"objectSizing", c.object_sizing},
                 {"patternSizing", c.pattern_sizing},
                 {"shaders", Json::array()}};
    for (const Shader& s : c.shaders) {
        Json js = {{"id", s.id}, {"component", s.component}, {"name", s.name}, {"description", s.description}};
        opt(js, "maxColorCount", s.max_color_count);
        js["mipmaps"] = s.mipmaps;
        opt(js, "maxPixelCount", s.max_pixel_count);
        opt(js, "processor", s.processor);
        opt(js, "sample", s.sample);
        js["params"] = Json::array();
        for (const ParamDef& p : s.params) {
            Json jp = {{"name", p.name}, {"type", p.type}, {"description", p.description}, {"isColor", p.is_color}};
            opt(jp, "min", p.min);
            opt(jp, "max", p.max);
            opt(jp, "options", p.options);
            js["params"].push_back(jp);
        }
        js["controls"] = Json::array();
        for (const Control& k : s.controls) {
            Json jk = {{"kind", to_text(k.kind)}, {"name", k.name}};
            opt(jk, "folder", k.folder);
            opt(jk, "options", k.options);
            opt(jk, "min", k.min);
            opt(jk, "max", k.max);
            opt(jk, "step", k.step);
            js["controls"].push_back(jk);
        }
        js["presets"] = Json::array();
        for (const Preset& p : s.presets) js["presets"].push_back({{"name", p.name}, {"params", p.params}});
        js["uniforms"] = Json::array();
        for (const UniformRule& r : s.uniforms) {
            Json jr = {{"uniform", r.uniform}, {"kind", to_text(r.kind)}};
            opt(jr, "param", r.param);
            if (r.table) {
                // Starting from an object makes a table that is present but has no entries come
                // out as {}, distinct from a rule without a table, which gets no key.
                jr["table"] = Json::object();
                for (const auto& [k, v] : *r.table) jr["table"][k] = v;
            }
            js["uniforms"].push_back(jr);
        }
        root["shaders"].push_back(js);
    }
    return root;
}

}  // namespace shaders::testing
