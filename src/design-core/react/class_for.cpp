#include "design-core/react/class_for.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "design-core/css/value.h"
#include "design-core/import/property_defaults.h"
#include "design-core/react/values.h"

namespace design_core::react {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<Pair, N>& table, std::string_view key) {
    for (const auto& [from, to] : table) {
        if (from == key) return to;
    }
    return std::nullopt;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view n : names) {
        if (n == name) return true;
    }
    return false;
}

constexpr std::array<std::string_view, 13> DISPLAYS = {
    "block", "inline", "inline-block", "flex", "inline-flex", "grid", "inline-grid",
    "table", "table-row", "table-cell", "contents", "flow-root", "list-item"};
constexpr std::array<std::string_view, 5> POSITIONS = {"static", "fixed", "absolute", "relative", "sticky"};
constexpr std::array<std::string_view, 5> OVERFLOWS = {"auto", "clip", "hidden", "scroll", "visible"};
constexpr std::array<std::string_view, 6> LINE_STYLES = {"none", "solid", "dashed", "dotted", "double", "hidden"};

// Table A: alignment values.
constexpr std::array<Pair, 11> ALIGNMENT = {{{"start", "start"}, {"end", "end"}, {"center", "center"},
    {"stretch", "stretch"}, {"baseline", "baseline"}, {"normal", "normal"}, {"auto", "auto"},
    {"flex-start", "start"}, {"self-start", "start"}, {"flex-end", "end"}, {"self-end", "end"}}};
// Table B: distribution values.
constexpr std::array<Pair, 10> DISTRIBUTION = {{{"start", "start"}, {"end", "end"}, {"center", "center"},
    {"stretch", "stretch"}, {"normal", "normal"}, {"flex-start", "start"}, {"flex-end", "end"},
    {"space-between", "between"}, {"space-around", "around"}, {"space-evenly", "evenly"}}};

constexpr std::array<Pair, 4> FLEX_DIRECTIONS = {{{"row", "flex-row"}, {"column", "flex-col"},
    {"row-reverse", "flex-row-reverse"}, {"column-reverse", "flex-col-reverse"}}};
constexpr std::array<Pair, 3> FLEX_WRAPS = {{{"wrap", "flex-wrap"}, {"nowrap", "flex-nowrap"},
    {"wrap-reverse", "flex-wrap-reverse"}}};
constexpr std::array<Pair, 11> FONT_WEIGHTS = {{{"100", "font-thin"}, {"200", "font-extralight"},
    {"300", "font-light"}, {"400", "font-normal"}, {"500", "font-medium"}, {"600", "font-semibold"},
    {"700", "font-bold"}, {"800", "font-extrabold"}, {"900", "font-black"}, {"normal", "font-normal"},
    {"bold", "font-bold"}}};
constexpr std::array<Pair, 5> GRID_FLOWS = {{{"row", "grid-flow-row"}, {"column", "grid-flow-col"},
    {"dense", "grid-flow-dense"}, {"row dense", "grid-flow-row-dense"},
    {"column dense", "grid-flow-col-dense"}}};

// (property, prefix of the keyword class, values that map to prefix + value).
struct Prefixed {
    std::string_view property;
    std::string_view prefix;
    std::array<std::string_view, 6> values;
};
constexpr std::array<Prefixed, 6> PREFIXED = {{
    {"text-align", "text-", {"left", "right", "center", "justify", "start", "end"}},
    {"object-fit", "object-", {"fill", "none", "cover", "contain", "scale-down", ""}},
    {"white-space", "whitespace-", {"normal", "nowrap", "pre", "pre-line", "pre-wrap", "break-spaces"}},
    {"text-decoration-style", "decoration-", {"solid", "double", "dotted", "dashed", "wavy", ""}},
    {"border-style", "border-", LINE_STYLES},
    {"outline-style", "outline-", LINE_STYLES},
}};

// Fixed-form pairs: (property, value, class).
struct Fixed {
    std::string_view property;
    std::string_view value;
    std::string_view cls;
};
constexpr std::array<Fixed, 20> FIXED = {{
    {"display", "none", "hidden"},
    {"flex-grow", "1", "grow"}, {"flex-grow", "0", "grow-0"},
    {"flex-shrink", "1", "shrink"}, {"flex-shrink", "0", "shrink-0"},
    {"font-style", "italic", "italic"}, {"font-style", "normal", "not-italic"},
    {"visibility", "visible", "visible"}, {"visibility", "hidden", "invisible"},
    {"box-sizing", "border-box", "box-border"}, {"box-sizing", "content-box", "box-content"},
    {"text-overflow", "clip", "text-clip"}, {"text-overflow", "ellipsis", "text-ellipsis"},
    {"text-transform", "uppercase", "uppercase"}, {"text-transform", "lowercase", "lowercase"},
    {"text-transform", "capitalize", "capitalize"}, {"text-transform", "none", "normal-case"},
    {"text-decoration-line", "underline", "underline"}, {"text-decoration-line", "overline", "overline"},
    {"text-decoration-line", "line-through", "line-through"},
}};

std::optional<std::string> joined(std::string_view prefix, std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    return std::string(prefix) + std::string(*value);
}

// Rounds halves away from zero.
std::string opacity_class(std::string_view value) {
    std::optional<float> x = parse_decimal(value);
    if (!x || !std::isfinite(*x)) return "opacity-[" + arb(value) + "]";
    return "opacity-" + fmt_num(static_cast<float>(std::round(static_cast<double>(*x) * 100.0)));
}

std::string font_family_class(std::string_view value) {
    if (std::optional<std::string> name = token(value);
        name && name->size() >= 7 && name->starts_with("--font-") && !name->substr(7).starts_with("weight-")) {
        return "font-" + name->substr(7);
    }
    std::string joined_list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        joined_list += value[i];
        if (value[i] == ',' && i + 1 < value.size() && value[i + 1] == ' ') ++i;
    }
    // Tailwind reads an untyped font-[...] as a family only when it can tell: never for a var(), nor when
    // a family of the list starts with a digit; anything else becomes a font weight.
    const std::vector<std::string_view> families = split_commas(joined_list);
    const bool told = !trim_ws(value).starts_with("var(") &&
                      std::none_of(families.begin(), families.end(), [](std::string_view family) {
                          family = trim_ws(family);
                          return family.empty() || (family.front() >= '0' && family.front() <= '9');
                      });
    return (told ? "font-[" : "font-[family-name:") + arb(joined_list) + "]";
}

// The width of a border in a form Tailwind cannot take for a colour: a var() is typed as a length.
std::string border_width_class(std::string_view prefix, std::string_view value) {
    if (trim_ws(value).starts_with("var(")) return std::string(prefix) + "-[length:" + arb(value) + "]";
    return border_width(prefix, value);
}

bool is_width_keyword(std::string_view piece) { return piece == "thin" || piece == "medium" || piece == "thick"; }

using Piece = std::string (*)(std::string_view, std::string_view);

// The four-piece rules: one class of `all` when the four pieces are equal, else the four side classes.
std::vector<std::string> four_sided(std::string_view property, std::string_view value, std::string_view all,
                                    const std::array<std::string_view, 4>& side, Piece piece) {
    std::optional<std::array<std::string, 4>> p = four(value);
    if (!p) return {react::property(property, value)};
    const auto& [a, b, c, d] = *p;
    if (a == b && a == c && a == d) return {piece(all, a)};
    return {piece(side[0], a), piece(side[1], b), piece(side[2], c), piece(side[3], d)};
}

std::vector<std::string> border_classes(std::string_view value) {
    std::vector<std::string> out;
    for (std::string_view piece : split_ws(value)) {
        // Widths first: numbers and the keywords thin, medium and thick (CSS Backgrounds 3 §4.3).
        if (import::is_length_like(piece) || is_width_keyword(piece)) {
            out.push_back(border_width_class("border", piece));
        } else if (std::optional<std::string> style = keyword("border-style", piece)) {
            out.push_back(*style);
        } else if (piece == "groove" || piece == "ridge" || piece == "inset" || piece == "outset") {
            // Line styles without a utility of their own (CSS Backgrounds 3 §4.2) are no colours.
            out.push_back(react::property("border-style", piece));
        } else {
            out.push_back(color_class("border", piece));
        }
    }
    return out;
}

constexpr std::array<std::string_view, 4> BORDER_SIDES = {"border-t", "border-r", "border-b", "border-l"};
constexpr std::array<std::string_view, 4> CORNERS = {"rounded-tl", "rounded-tr", "rounded-br", "rounded-bl"};
constexpr std::array<std::string_view, 4> INSETS = {"top", "right", "bottom", "left"};

// Single-class rules with a plain prefix and value function.
struct Rule {
    std::string_view property;
    std::string_view prefix;
    Piece piece;
};
constexpr std::array<Rule, 29> RULES = {{
    {"width", "w", length_class}, {"height", "h", length_class},
    {"min-width", "min-w", length_class}, {"max-width", "max-w", length_class},
    {"min-height", "min-h", length_class}, {"max-height", "max-h", length_class},
    {"flex-basis", "basis", length_class},
    {"top", "top", length_class}, {"right", "right", length_class},
    {"bottom", "bottom", length_class}, {"left", "left", length_class},
    {"row-gap", "gap-y", length_class}, {"column-gap", "gap-x", length_class},
    {"margin-top", "mt", length_class}, {"margin-right", "mr", length_class},
    {"margin-bottom", "mb", length_class}, {"margin-left", "ml", length_class},
    {"padding-top", "pt", length_class}, {"padding-right", "pr", length_class},
    {"padding-bottom", "pb", length_class}, {"padding-left", "pl", length_class},
    {"color", "text", color_class}, {"background-color", "bg", color_class},
    {"outline-color", "outline", color_class}, {"text-decoration-color", "decoration", color_class},
    {"border-top-left-radius", "rounded-tl", radius}, {"border-top-right-radius", "rounded-tr", radius},
    {"border-bottom-right-radius", "rounded-br", radius}, {"border-bottom-left-radius", "rounded-bl", radius},
}};

// Arbitrary-value rules: P-[V].
constexpr std::array<Pair, 8> ARBITRARY = {{{"order", "order"}, {"z-index", "z"}, {"flex-grow", "grow"},
    {"flex-shrink", "shrink"}, {"grid-row", "row"}, {"grid-column", "col"}, {"grid-template-rows", "grid-rows"},
    {"grid-template-columns", "grid-cols"}}};

}  // namespace

std::optional<std::string> keyword(std::string_view property, std::string_view value) {
    for (const Fixed& f : FIXED) {
        if (f.property == property && f.value == value) return std::string(f.cls);
    }
    if (property == "display" && listed(DISPLAYS, value)) return std::string(value);
    if (property == "position" && listed(POSITIONS, value)) return std::string(value);
    if ((property == "overflow" || property == "overflow-x" || property == "overflow-y") &&
        listed(OVERFLOWS, value)) {
        return std::string(property) + "-" + std::string(value);
    }
    if (property == "flex-direction") return joined("", lookup(FLEX_DIRECTIONS, value));
    if (property == "flex-wrap") return joined("", lookup(FLEX_WRAPS, value));
    if (property == "align-items") return joined("items-", lookup(ALIGNMENT, value));
    if (property == "align-self") return joined("self-", lookup(ALIGNMENT, value));
    if (property == "justify-items") return joined("justify-items-", lookup(ALIGNMENT, value));
    if (property == "justify-self") return joined("justify-self-", lookup(ALIGNMENT, value));
    if (property == "align-content") return joined("content-", lookup(DISTRIBUTION, value));
    if (property == "justify-content") return joined("justify-", lookup(DISTRIBUTION, value));
    if (property == "font-weight") return joined("", lookup(FONT_WEIGHTS, value));
    if (property == "grid-auto-flow") return joined("", lookup(GRID_FLOWS, value));
    for (const Prefixed& p : PREFIXED) {
        if (p.property == property && !value.empty() && listed(p.values, value)) {
            return std::string(p.prefix) + std::string(value);
        }
    }
    return std::nullopt;
}

std::vector<std::string> class_for(std::string_view property, std::string_view value) {
    if (std::optional<std::string> cls = keyword(property, value)) return {*cls};

    for (const Rule& rule : RULES) {
        if (rule.property == property) return {rule.piece(rule.prefix, value)};
    }
    for (std::string_view side : {"top", "right", "bottom", "left"}) {
        std::string head = "border-" + std::string(side);
        std::string prefix = "border-" + std::string(1, side.front());
        if (property == head + "-color") return {color_class(prefix, value)};
        if (property == head + "-width") return {border_width_class(prefix, value)};
    }
    if (property == "font-size") {
        bool computed = value.starts_with("var(") || value.starts_with("calc(");
        return {scale_class("text", "--text-", computed ? "length:" : "", value)};
    }
    if (property == "line-height") {
        if (std::optional<std::string> step = spacing_step(value)) return {"leading-" + *step};
        return {scale_class("leading", "--leading-", "", value)};
    }
    if (property == "letter-spacing") return {scale_class("tracking", "--tracking-", "", value)};
    if (property == "font-weight") return {scale_class("font", "--font-weight-", "number:", value)};
    if (std::optional<std::string_view> prefix = lookup(ARBITRARY, property)) {
        return {std::string(*prefix) + "-[" + arb(value) + "]"};
    }
    if (property == "background-image") {
        // bg-[...] is a colour unless Tailwind sees an image: "none" would set background-color.
        if (trim_ws(value) == "none") return {"bg-none"};
        return {"bg-[image:" + arb(value) + "]"};
    }
    if (property == "box-shadow") {
        std::optional<std::string> name = token(value);
        if (name && name->size() >= 9 && name->starts_with("--shadow-")) return {"shadow-" + name->substr(9)};
        if (value == "none") return {"shadow-none"};
        return {"shadow-[" + arb(value) + "]"};
    }
    if (property == "opacity") return {opacity_class(value)};
    if (property == "aspect-ratio") {
        std::string compact;
        for (char c : value) {
            if (c != ' ') compact += c;
        }
        return {"aspect-[" + arb(compact) + "]"};
    }
    if (property == "font-family") return {font_family_class(value)};
    if (property == "gap") {
        std::vector<std::string_view> pieces = split_ws(value);
        if (pieces.size() == 2) return {length_class("gap-y", pieces[0]), length_class("gap-x", pieces[1])};
        return {length_class("gap", value)};
    }
    if (property == "padding") return sides("p", property, value);
    if (property == "margin") return sides("m", property, value);
    if (property == "inset") return four_sided(property, value, "inset", INSETS, length_class);
    if (property == "border-width") return four_sided(property, value, "border", BORDER_SIDES, border_width_class);
    if (property == "border-radius") return four_sided(property, value, "rounded", CORNERS, radius);
    if (property == "border-color") {
        std::optional<std::array<std::string, 4>> p = four(value);
        if (!p || ((*p)[0] == (*p)[1] && (*p)[0] == (*p)[2] && (*p)[0] == (*p)[3])) {
            return {color_class("border", value)};
        }
        return {color_class("border-t", (*p)[0]), color_class("border-r", (*p)[1]),
                color_class("border-b", (*p)[2]), color_class("border-l", (*p)[3])};
    }
    if (property == "border") return border_classes(value);
    return {react::property(property, value)};
}

}  // namespace design_core::react
