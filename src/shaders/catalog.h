#pragma once
// The shader catalog: every shader fill the program knows, with its parameters, inspector controls,
// presets and the rules that turn parameters into uniforms. Parsed once from the embedded
// paper/catalog.json, then shared read-only by every thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shaders/json.h"
#include "shaders/result.h"

namespace shaders {

enum class ControlKind { Number, Color, Enum, Boolean, Image, ColorCount };
enum class RuleKind { Value, Color, Colors, Count, Enum, Present, Image, Noise };

std::string_view to_text(ControlKind kind);
std::string_view to_text(RuleKind kind);

struct ParamDef {
    std::string name;
    std::string type;
    std::string description;
    bool is_color = false;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<std::vector<std::string>> options;
};

struct Control {
    ControlKind kind = ControlKind::Number;
    std::string name;
    std::optional<std::string> folder;
    std::optional<std::vector<std::string>> options;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> step;
};

struct Preset {
    std::string name;
    Json params;  // an object: parameter name to value, in the file's order
};

struct UniformRule {
    std::string uniform;
    RuleKind kind = RuleKind::Value;
    std::optional<std::string> param;
    std::optional<std::map<std::string, double>> table;
};

struct Shader {
    std::string id;
    std::string component;
    std::string name;
    std::string description;
    std::optional<std::uint64_t> max_color_count;
    std::vector<std::string> mipmaps;
    std::optional<double> max_pixel_count;
    std::optional<std::string> processor;
    std::optional<std::string> sample;
    std::vector<ParamDef> params;
    std::vector<Control> controls;
    std::vector<Preset> presets;  // never empty; the first is the default preset
    std::vector<UniformRule> uniforms;

    const Preset& default_preset() const { return presets.front(); }
    const ParamDef* param(std::string_view name) const;
};

struct Catalog {
    std::string version;
    double default_max_pixel_count = 0;
    Json object_sizing;
    Json pattern_sizing;
    std::vector<Shader> shaders;

    // The first shader whose component name is exactly `component`.
    const Shader* by_component(std::string_view component) const;
    // The first shader whose id is exactly `id`.
    const Shader* shader(std::string_view id) const;
};

// The process-wide catalog, parsed on the first call; a catalog that does not read stops the program.
const Catalog& catalog();

// Reads a catalog text by the catalog's rules: unknown keys skipped, required keys exactly once, exact
// types, known kind texts, nothing but white space after the root. The embedded text goes through here;
// tests give it other texts.
Result<Catalog> read_catalog(std::string_view text);

}  // namespace shaders
