/*
 * Converts a shader fill between node attributes, JSON parameter values and the uniform values of
 * its fragment program. On the way in, the catalog's shader is found first, and the value in its
 * default preset decides how each attribute's text is parsed; on the way out the names go back to
 * kebab case and the values to text. Lookups take the fill's own value first and the default
 * preset's second, and the uniform rules are evaluated on top of that order. An id the catalog
 * does not know gives no preset values and no uniforms.
 */
#include "shaders/params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "shaders/text.h"

namespace shaders {
namespace {

// Parameters that to_attrs leaves out while they equal the default preset's value; other
// parameters are written even when they equal it.
constexpr std::array<std::string_view, 9> SIZING = {"fit",     "scale",   "rotation",   "offsetX",    "offsetY",
                                                    "originX", "originY", "worldWidth", "worldHeight"};
// Deeper colour lists are no colour lists; refusing them keeps the JSON reader's work bounded.
constexpr int MAX_ARRAY_DEPTH = 16;

bool is_sizing(std::string_view name) { return std::find(SIZING.begin(), SIZING.end(), name) != SIZING.end(); }

// The pointer leads into the catalog's own preset, not to a copy; null means the default preset
// has no such parameter.
const Json* preset_value(const Shader& shader, std::string_view name) {
    const Json& params = shader.default_preset().params;
    const auto it = params.find(name);
    return it == params.end() ? nullptr : &*it;
}

// A decimal floating-point number over the whole text: one optional "+" (never followed by "-"), then
// what std::from_chars reads; out-of-range and non-finite values are refused.
std::optional<double> read_number(std::string_view text) {
    // std::from_chars takes a leading minus but no plus. Without the strip "+5" would be refused,
    // and without the second check "+-5" would be read as -5.
    if (text.starts_with("+")) {
        text.remove_prefix(1);
        if (text.starts_with("-") || text.starts_with("+")) return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, so "12px" is no number; isfinite is needed because
    // from_chars accepts "inf" and "nan".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Counts open brackets in one pass without recursion, so it can run ahead of the parser on text of
// any depth. It does not match bracket kinds; broken syntax is left for Json::parse to refuse.
bool nested_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // A quote after a backslash does not end the string, so the bracket in "a\"[" is still
            // text and adds no depth.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// A leading "[" commits the text to JSON: if that fails to parse, the result is nothing, with no
// second try as a comma list. Empty text is an empty list, not a failure. The caller has already
// trimmed the text, so blanks cannot hide the bracket.
std::optional<Json> parse_list(std::string_view text) {
    Json out = Json::array();
    if (text.empty()) return out;
    if (text.starts_with("[")) {
        if (nested_deeper_than(text, MAX_ARRAY_DEPTH)) return std::nullopt;
        Json read = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (read.is_discarded() || !read.is_array()) return std::nullopt;
        auto& items = read.get_ref<Json::array_t&>();
        // Items that are not strings are dropped rather than failing the list: ["#fff", 3, "red"]
        // keeps two colours.
        items.erase(std::remove_if(items.begin(), items.end(), [](const Json& item) { return !item.is_string(); }),
                    items.end());
        return read;
    }
    // Split at commas outside parentheses, so "rgb(1, 2, 3), #fff" is two colours.
    int depth = 0;
    std::size_t start = 0;
    // Runs one step past the end with a made-up comma, which closes the last part even when a
    // parenthesis was left open.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ',';
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c != ',' || (depth != 0 && i < text.size())) continue;
        const std::string_view part = trim(text.substr(start, i - start));
        // Empty parts between commas are kept and only an empty last one is dropped: "red,,blue,"
        // gives "red", "" and "blue".
        if (i < text.size() || !part.empty()) out.push_back(std::string(part));
        start = i + 1;
    }
    return out;
}

// Rounds to six decimals and writes no exponent: 0.1234567 becomes "0.123457" and 2.0 becomes "2".
std::string number_text(double x) {
    const double scaled = x * 1e6;
    // A value too large to scale keeps every digit it has.
    const double rounded = std::isfinite(scaled) ? std::round(scaled) / 1e6 : x;
    // The largest double has 309 digits before the point in fixed notation, so 400 characters hold
    // it with its sign.
    char buffer[400];
    // Going through an integer also drops the sign of a negative zero: -0.0000001 rounds to -0.0
    // and is written as "0", not "-0". The bound keeps the cast within the range of long long.
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15) {
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(rounded));
        return std::string(buffer, end);
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Gathers the names from the default preset of every shader in the catalog. Many shaders can share
// a name, and both std::unique here and the binary search in is_shader_attr need the sorted order.
std::vector<std::string> sorted_names() {
    std::vector<std::string> names = {"data-shader", "data-image"};
    for (const Shader& shader : catalog().shaders) {
        for (const auto& [name, value] : shader.default_preset().params.items()) names.push_back("data-" + kebab(name));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

// Puts a hyphen before each ASCII capital and lowers it: "offsetX" becomes "offset-x". Other bytes
// pass through, so UTF-8 text stays whole.
std::string kebab(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// Drops each hyphen and raises an ASCII small letter that follows it: "offset-x" becomes
// "offsetX". Not every name survives the way there and back: "a-1" becomes "a1", which kebab
// leaves as it is.
std::string camel(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    bool upper = false;
    for (char c : name) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

// The list is built on the first call and kept for the whole run. std::less<> compares the view
// with the stored strings directly, without building a string per lookup.
bool is_shader_attr(std::string_view name) {
    static const std::vector<std::string> NAMES = sorted_names();
    return std::binary_search(NAMES.begin(), NAMES.end(), name, std::less<>());
}

std::optional<Json> parse_value(std::string_view text, const Json* fallback) {
    text = trim(text);
    // With no default, or one that is a string, null or an object, the trimmed text itself is the
    // value and reading cannot fail.
    if (!fallback || fallback->is_string() || fallback->is_null() || fallback->is_object()) return Json(std::string(text));
    if (fallback->is_boolean()) {
        // An attribute without text counts as true.
        if (text.empty() || text == "true") return Json(true);
        if (text == "false") return Json(false);
        return std::nullopt;
    }
    if (fallback->is_number()) {
        // The value is stored as floating point even for "5", so json_equal does not match it with
        // a default stored as an integer.
        const std::optional<double> number = read_number(text);
        return number ? std::optional<Json>(Json(*number)) : std::nullopt;
    }
    if (fallback->is_array()) return parse_list(text);
    return std::nullopt;
}

std::string value_text(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return number_text(value.get<double>());
    if (value.is_string()) return value.get<std::string>();
    // Writes compact JSON; the replace handler substitutes invalid UTF-8, where the default
    // handler would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The first "data-shader" decides the shader. Of other attributes given twice, the last one that
// parses wins, since set() replaces the value.
std::optional<ShaderSpec> ShaderSpec::from_attrs(std::span<const Attr> attrs) {
    const auto first = std::find_if(attrs.begin(), attrs.end(), [](const Attr& a) { return a.first == "data-shader"; });
    if (first == attrs.end()) return std::nullopt;
    const Shader* shader = catalog().shader(trim(first->second));
    if (!shader) return std::nullopt;
    ShaderSpec spec{shader->id};
    spec.params.get_ref<Json::object_t&>().reserve(attrs.size());
    for (const auto& [name, value] : attrs) {
        if (!name.starts_with("data-") || name == "data-shader") continue;
        const std::string param = camel(std::string_view(name).substr(5));
        // The picture is accepted for any shader, even one whose default preset has no "image";
        // other names must be in that preset or they are dropped.
        if (param == "image") {
            spec.set(param, Json(std::string(trim(value))));
        } else if (const Json* fallback = preset_value(*shader, param)) {
            // Text that does not parse leaves the parameter unset, so lookups fall back to the
            // default preset.
            if (std::optional<Json> parsed = parse_value(value, fallback)) spec.set(param, std::move(*parsed));
        }
    }
    return spec;
}

ShaderSpec ShaderSpec::from_preset(const Shader& shader, std::size_t index) {
    ShaderSpec spec{shader.id};
    if (index < shader.presets.size()) spec.params = shader.presets[index].params;
    return spec;
}

// Attributes follow the order of the shader's parameter definitions, then that of the default
// preset for names the definitions lack. Parameters named by neither are not written.
std::vector<Attr> ShaderSpec::to_attrs() const {
    std::vector<Attr> out = {{"data-shader", id}};
    const Shader* shader = catalog().shader(id);
    if (!shader) return out;
    std::vector<std::string_view> candidates;
    for (const ParamDef& p : shader->params) candidates.push_back(p.name);
    for (const auto& [name, value] : shader->default_preset().params.items()) {
        if (std::find(candidates.begin(), candidates.end(), name) == candidates.end()) candidates.push_back(name);
    }
    for (const std::string_view name : candidates) {
        const auto it = params.find(name);
        if (it == params.end()) continue;
        if (is_sizing(name)) {
            const Json* fallback = preset_value(*shader, name);
            // Relies on the strict equality of json_equal: a value of 1.0 against an integer
            // default of 1 counts as changed and is written.
            if (fallback && json_equal(*fallback, *it)) continue;
        }
        if (name == "image" && (!it->is_string() || it->get_ref<const std::string&>().empty())) continue;
        out.emplace_back("data-" + kebab(name), value_text(*it));
    }
    return out;
}

// The pointer leads into params or into the catalog. Don't hold it across set(): ordered_json
// keeps its members in a vector, and adding one can move them.
const Json* ShaderSpec::get(std::string_view name) const {
    if (const auto it = params.find(name); it != params.end()) return &*it;
    const Shader* shader = catalog().shader(id);
    return shader ? preset_value(*shader, name) : nullptr;
}

double ShaderSpec::number(std::string_view name) const {
    const Json* v = get(name);
    // The fill's own value hides the preset's even when it is of the wrong kind; the result is
    // then 0, not the preset's number. string() and colors() behave alike and give an empty
    // result.
    return v && v->is_number() ? v->get<double>() : 0.0;
}

std::string ShaderSpec::string(std::string_view name) const {
    const Json* v = get(name);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::vector<std::string> ShaderSpec::colors() const {
    std::vector<std::string> out;
    const Json* v = get("colors");
    if (!v || !v->is_array()) return out;
    for (const Json& item : *v) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

void ShaderSpec::set(std::string_view name, Json value) {
    const std::string key(name);
    params[key] = std::move(value);
}

// Gives one entry per rule, except for a Value rule whose parameter has no value, which is left
// out.
Uniforms ShaderSpec::uniforms() const {
    Uniforms out;
    const Shader* shader = catalog().shader(id);
    if (!shader) return out;
    out.reserve(shader->uniforms.size());
    const auto lookup = [&](const std::string& name) -> const Json* {
        if (const auto it = params.find(name); it != params.end()) return &*it;
        return preset_value(*shader, name);
    };
    // Looks only at the fill's own parameters, so a picture named in the default preset does not
    // count as present.
    const auto own_image = [&]() -> std::string {
        const auto it = params.find("image");
        return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // The colour list after the cut, read once for the "colors" and "count" rules.
    std::optional<std::vector<std::string>> cut;
    const auto cut_colors = [&]() -> const std::vector<std::string>& {
        if (!cut) {
            cut = colors();
            // The size test comes first because resize would otherwise pad a short list with empty
            // colours, which Count would then include.
            if (shader->max_color_count && cut->size() > *shader->max_color_count) cut->resize(*shader->max_color_count);
        }
        return *cut;
    };
    for (const UniformRule& rule : shader->uniforms) {
        const Json* value = rule.param ? lookup(*rule.param) : nullptr;
        switch (rule.kind) {
            case RuleKind::Value:
                if (!value) break;
                if (value->is_boolean()) out.emplace_back(rule.uniform, value->get<bool>());
                else out.emplace_back(rule.uniform, value->is_number() ? value->get<float>() : 0.0f);
                break;
            case RuleKind::Color:
                out.emplace_back(rule.uniform, color::parse(value && value->is_string() ? value->get_ref<const std::string&>() : ""));
                break;
            case RuleKind::Colors: {
                std::vector<Color> list;
                for (const std::string& text : cut_colors()) list.push_back(color::parse(text));
                out.emplace_back(rule.uniform, std::move(list));
                break;
            }
            case RuleKind::Count:
                out.emplace_back(rule.uniform, static_cast<float>(cut_colors().size()));
                break;
            case RuleKind::Enum: {
                float number = 0.0f;
                const auto look_up = [&](const Json* v) {
                    if (!v || !v->is_string() || !rule.table) return false;
                    const auto it = rule.table->find(v->get_ref<const std::string&>());
                    if (it == rule.table->end()) return false;
                    number = static_cast<float>(it->second);
                    return true;
                };
                // A name missing from the table gets a second chance through the preset's value;
                // if that fails too, the number stays 0.
                if (!look_up(value) && rule.param) look_up(preset_value(*shader, *rule.param));
                out.emplace_back(rule.uniform, number);
                break;
            }
            case RuleKind::Present:
                out.emplace_back(rule.uniform, !own_image().empty());
                break;
            case RuleKind::Image:
                out.emplace_back(rule.uniform, uniform::Image{own_image()});
                break;
            case RuleKind::Noise:
                out.emplace_back(rule.uniform, uniform::Noise{});
                break;
        }
    }
    return out;
}

}  // namespace shaders
