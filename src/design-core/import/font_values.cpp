#include "design-core/import/font_values.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "design-core/css/value.h"
#include "design-core/import/cascade.h"

namespace design_core::import {

namespace {

// The 13/16 of a browser's monospace default size, and its inverse as a single-precision number.
constexpr float INTO_MONOSPACE = 0.8125f;
constexpr float OUT_OF_MONOSPACE = 1.2307693f;

struct SizeKeyword {
    std::string_view keyword;
    std::string_view value;
    bool absolute;  // false: relative to the parent, which keeps the parent's keyword flag
};

// css-fonts-4 §2.5: the absolute-size table at a medium of 16px; larger and smaller scale by 1.2.
constexpr SizeKeyword SIZE_KEYWORDS[] = {
    {"xx-small", "9px", true}, {"x-small", "10px", true},  {"small", "13px", true},
    {"medium", "16px", true},  {"large", "18px", true},    {"x-large", "24px", true},
    {"xx-large", "32px", true}, {"xxx-large", "48px", true}, {"larger", "1.2em", false},
    {"smaller", "0.833333em", false},
};

// css-color-4 §14.1: the element's current colour, with "color" dropped where it only repeats it.
std::string current_color(PropertyValues& props, const Inherit& parent) {
    auto it = props.find("color");
    if (it == props.end()) return parent.color;
    std::string lower = ascii_lower(it->second);
    if (lower == "inherit" || lower == "currentcolor") {
        props.erase(it);
        return parent.color;
    }
    if (lower == "initial") return "#000000";
    return it->second;
}

// Every "currentcolor", in any case, replaced by the colour text.
void replace_current_color(PropertyValues& props, const std::string& color) {
    constexpr std::string_view KEYWORD = "currentcolor";
    for (auto& [name, value] : props) {
        if (name == "color") continue;
        std::string lower = ascii_lower(value);
        std::size_t at = lower.find(KEYWORD);
        if (at == std::string::npos) continue;
        std::string out;
        std::size_t pos = 0;
        for (; at != std::string::npos; at = lower.find(KEYWORD, pos)) {
            out.append(value, pos, at - pos);
            out += color;
            pos = at + KEYWORD.size();
        }
        out.append(value, pos);
        value = std::move(out);
    }
}

// css-fonts-4 §2.2: the weight `keyword` gives under a parent of `parent`; nothing for a text that is no
// weight. NOTE: bolder above 900 gives 900, where the table keeps the inherited weight.
std::optional<std::uint16_t> weight_of(std::string_view keyword, std::uint16_t parent) {
    if (keyword == "bold") return 700;
    if (keyword == "normal") return 400;
    if (keyword == "bolder") return parent < 350 ? 400 : parent < 550 ? 700 : 900;
    if (keyword == "lighter") return parent < 550 ? 100 : parent < 750 ? 400 : 700;
    auto number = parse_decimal(keyword);
    if (!number) return std::nullopt;
    if (std::isnan(*number)) return 0;
    return static_cast<std::uint16_t>(std::clamp(*number, 1.0f, 1000.0f));
}

std::uint16_t font_weight(PropertyValues& props, std::uint16_t parent) {
    auto it = props.find("font-weight");
    if (it == props.end()) return parent;
    auto weight = weight_of(ascii_lower(trim_ws(it->second)), parent);
    if (!weight) {
        if (it->second == "inherit") props.erase(it);
        return parent;
    }
    it->second = std::to_string(*weight);
    return *weight;
}

bool keyword_size(PropertyValues& props, bool parent) {
    auto it = props.find("font-size");
    if (it == props.end()) return parent;
    std::string lower = ascii_lower(it->second);
    for (const SizeKeyword& k : SIZE_KEYWORDS) {
        if (lower != k.keyword) continue;
        it->second = k.value;
        return k.absolute || parent;
    }
    if (lower.empty()) return false;
    bool relative = (lower.ends_with("em") && !lower.ends_with("rem")) || lower.ends_with('%') ||
                    lower == "inherit";
    return relative && parent;
}

bool monospace(const PropertyValues& props, bool parent) {
    auto it = props.find("font-family");
    if (it == props.end() || it->second == "inherit") return parent;
    std::string_view family = trim_ws(it->second);
    while (!family.empty() && (family.front() == '"' || family.front() == '\'')) family.remove_prefix(1);
    while (!family.empty() && (family.back() == '"' || family.back() == '\'')) family.remove_suffix(1);
    return ascii_iequals(family, "monospace");
}

// `size` scaled by `factor` when it is a number of px or em; nothing otherwise.
std::optional<std::string> scaled(std::string_view size, float factor) {
    for (std::string_view unit : {"px", "em"}) {
        if (!size.ends_with(unit)) continue;
        auto n = parse_decimal(size.substr(0, size.size() - unit.size()));
        if (!n) return std::nullopt;
        return fmt_num(*n * factor) + std::string(unit);
    }
    return std::nullopt;
}

void rescale_for_monospace(PropertyValues& props, bool into_monospace) {
    float factor = into_monospace ? INTO_MONOSPACE : OUT_OF_MONOSPACE;
    auto it = props.find("font-size");
    if (it == props.end() || it->second == "inherit") {
        props.insert_or_assign("font-size", fmt_num(factor) + "em");
        return;
    }
    if (it->second.size() <= 1) return;
    if (auto size = scaled(it->second, factor)) it->second = std::move(*size);
}

}  // namespace

FontValues font_values(PropertyValues& props, const Inherit& parent, bool page_import) {
    FontValues out;
    // Colour, current colour.
    out.color = current_color(props, parent);
    replace_current_color(props, out.color);
    // Font weight.
    out.weight = font_weight(props, parent.weight);
    // Font-size keywords, monospace.
    out.keyword_size = keyword_size(props, parent.keyword_size);
    out.monospace = monospace(props, parent.monospace);
    // AD-HOC: browsers give the generic monospace family a default size of 13px instead of 16px;
    // a keyword-derived size follows it in and out of that family.
    if (out.keyword_size && page_import && out.monospace != parent.monospace)
        rescale_for_monospace(props, out.monospace);
    return out;
}

}  // namespace design_core::import
