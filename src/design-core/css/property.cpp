/*
 * Brings property names to one spelling, expands shorthands by comparing the name with literal
 * strings, and folds four side values into short text. The shorthand lookup is exact and
 * case-sensitive, so it needs a name already in stored form: "grid-gap" matches, while "gridGap"
 * gives an empty list. Names and values share one side order: per_side walks kSides as top, right,
 * bottom, left, and compress_four takes its arguments the same way. No state is kept between
 * calls.
 */
#include "design-core/css/property.h"

#include <array>

#include "design-core/css/value.h"

namespace design_core {

std::string normalize_property_name(std::string_view name) {
    std::string_view trimmed = trim_ws(name);
    // Custom property names are case-sensitive in CSS, so "--fooBar" must return before the loop
    // would turn it into "--foo-bar".
    if (trimmed.size() > 1 && trimmed.starts_with("--")) return std::string(trimmed);

    std::string out;
    out.reserve(trimmed.size() + 4);
    for (char c : trimmed) {
        // A leading capital gains a hyphen too, which gives vendor prefixes theirs:
        // "WebkitTransform" becomes "-webkit-transform". Lower-case hyphenated text is copied as
        // it is, so a stored name survives a second pass unchanged.
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c == '_') {
            out += '-';
        } else {
            out += c;
        }
    }
    // NOTE: the lower-case vendor prefix of 'msTransform' has no capital to turn into the leading
    // hyphen that '-ms-' names need; every other prefix ('Webkit', 'Moz') starts with one.
    if (out.starts_with("ms-")) out.insert(out.begin(), '-');
    return out;
}

namespace {

constexpr std::array<std::string_view, 4> kSides = {"top", "right", "bottom", "left"};

std::vector<std::string> per_side(std::string_view prefix, std::string_view suffix) {
    std::vector<std::string> out;
    for (auto side : kSides) {
        std::string name(prefix);
        name += side;
        name += suffix;
        out.push_back(std::move(name));
    }
    return out;
}

std::vector<std::string> border_side(std::string_view side) {
    std::vector<std::string> out;
    for (std::string_view part : {"width", "style", "color"}) {
        std::string name = "border-";
        name += side;
        name += '-';
        name += part;
        out.push_back(std::move(name));
    }
    return out;
}

}  // namespace

std::vector<std::string> shorthand_longhands(std::string_view name) {
    if (name == "margin") return per_side("margin-", "");
    if (name == "padding") return per_side("padding-", "");
    if (name == "inset") return per_side("", "");
    if (name == "border") {
        std::vector<std::string> out;
        // Grouped by part and not by side: four widths, then four styles, then four colours. Code
        // that pairs values with these names by position depends on that order.
        for (std::string_view part : {"-width", "-style", "-color"}) {
            auto group = per_side("border-", part);
            out.insert(out.end(), group.begin(), group.end());
        }
        return out;
    }
    for (auto side : kSides) {
        // 7 is the length of "border-". "border-width" shares the prefix but names no side, so it
        // falls through to the tests below.
        if (name.starts_with("border-") && name.substr(7) == side) return border_side(side);
    }
    if (name == "border-width") return per_side("border-", "-width");
    if (name == "border-style") return per_side("border-", "-style");
    if (name == "border-color") return per_side("border-", "-color");
    if (name == "border-radius") {
        return {"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
                "border-bottom-left-radius"};
    }
    if (name == "gap" || name == "grid-gap") return {"row-gap", "column-gap"};
    if (name == "overflow") return {"overflow-x", "overflow-y"};
    if (name == "flex") return {"flex-grow", "flex-shrink", "flex-basis"};
    if (name == "flex-flow") return {"flex-direction", "flex-wrap"};
    if (name == "place-content") return {"align-content", "justify-content"};
    if (name == "place-items") return {"align-items", "justify-items"};
    if (name == "place-self") return {"align-self", "justify-self"};
    if (name == "font") return {"font-style", "font-weight", "font-size", "line-height", "font-family"};
    if (name == "background") return {"background-color", "background-image"};
    if (name == "text-decoration") return {"text-decoration-line", "text-decoration-color"};
    return {};
}

std::string compress_four(std::string_view top, std::string_view right, std::string_view bottom,
                          std::string_view left) {
    std::string out(top);
    // Values are compared as text, so "0" and "0px" count as different and both stay.
    if (top == right && top == bottom && top == left) return out;
    out += ' ';
    out += right;
    // CSS fills a missing bottom from top and a missing left from right, so "1px 2px 1px 2px" can
    // shrink to "1px 2px".
    if (top == bottom && right == left) return out;
    out += ' ';
    out += bottom;
    if (right == left) return out;
    out += ' ';
    out += left;
    return out;
}

}  // namespace design_core
