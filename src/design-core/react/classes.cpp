#include "design-core/react/classes.h"

#include <algorithm>

#include "design-core/css/declarations.h"
#include "design-core/css/value.h"
#include "design-core/react/class_for.h"

namespace design_core::react {

namespace {

constexpr std::array<SideGroup, 5> GROUPS = {{
    {"pt", "pr", "pb", "pl", "p", "py", "px"},
    {"mt", "mr", "mb", "ml", "m", "my", "mx"},
    {"-mt", "-mr", "-mb", "-ml", "-m", "-my", "-mx"},
    {"rounded-tl", "rounded-tr", "rounded-br", "rounded-bl", "rounded", "", ""},
    {"border-t", "border-r", "border-b", "border-l", "border", "border-y", "border-x"},
}};

bool is_zero(std::string_view value) {
    for (std::string_view word : split_ws(value)) {
        if (word != "0" && word != "0px") return false;
    }
    return true;
}

bool is_border_declaration(std::string_view property) {
    if (property == "border") return true;
    return property.starts_with("border-") && property.find("radius") == std::string_view::npos &&
           (property.ends_with("-width") || property.ends_with("-color") || property.ends_with("-style"));
}

bool borderless(const DeclarationList& declarations) {
    auto zero = [&](std::string_view property) {
        return std::any_of(declarations.begin(), declarations.end(), [&](const auto& d) {
            return d.first == property && is_zero(d.second);
        });
    };
    if (zero("border-width")) return true;
    return zero("border-top-width") && zero("border-right-width") && zero("border-bottom-width") &&
           zero("border-left-width");
}

void merge_gap(std::vector<std::string>& classes) {
    auto find = [&](std::string_view head) {
        return std::find_if(classes.begin(), classes.end(), [&](const std::string& c) { return c.starts_with(head); });
    };
    auto x = find("gap-x-");
    auto y = find("gap-y-");
    if (x == classes.end() || y == classes.end() || x->substr(6) != y->substr(6)) return;
    auto [first, second] = std::minmax(x, y);
    *first = "gap-" + first->substr(6);
    classes.erase(second);
}

}  // namespace

void merge_sides(std::vector<std::string>& classes, const SideGroup& group) {
    std::array<std::size_t, 4> at{};
    std::array<std::string, 4> rest;
    for (std::size_t side = 0; side < 4; ++side) {
        std::string_view prefix = group[side];
        auto found = std::find_if(classes.begin(), classes.end(), [&](const std::string& c) {
            return c == prefix || (c.starts_with(prefix) && c.size() > prefix.size() && c[prefix.size()] == '-');
        });
        if (found == classes.end()) return;
        at[side] = static_cast<std::size_t>(found - classes.begin());
        rest[side] = found->substr(prefix.size());
    }
    auto with = [&](std::size_t column, std::size_t side) { return std::string(group[column]) + rest[side]; };
    const bool axes = !group[5].empty();
    std::vector<std::string> replacement;
    if (rest[0] == rest[1] && rest[0] == rest[2] && rest[0] == rest[3]) {
        replacement = {with(4, 0)};
    } else if (axes && rest[0] == rest[2] && rest[1] == rest[3]) {
        replacement = {with(5, 0), with(6, 1)};
    } else if (axes && rest[0] == rest[2]) {
        replacement = {with(5, 0), with(1, 1), with(3, 3)};
    } else if (axes && rest[1] == rest[3]) {
        replacement = {with(0, 0), with(2, 2), with(6, 1)};
    } else {
        return;
    }
    const std::size_t first = *std::min_element(at.begin(), at.end());
    std::vector<std::string> out;
    out.reserve(classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (i == first) out.insert(out.end(), replacement.begin(), replacement.end());
        if (std::find(at.begin(), at.end(), i) != at.end()) continue;
        out.push_back(std::move(classes[i]));
    }
    classes = std::move(out);
}

std::vector<std::string> classes_for(std::string_view text) {
    DeclarationList declarations = parse_declarations(text);
    const bool no_border = borderless(declarations);
    std::vector<std::string> classes;
    for (const auto& [property, value] : declarations) {
        if (no_border && is_border_declaration(property)) continue;
        for (std::string& c : class_for(property, trim_ws(value))) classes.push_back(std::move(c));
    }
    for (const SideGroup& group : GROUPS) merge_sides(classes, group);
    merge_gap(classes);
    return classes;
}

}  // namespace design_core::react
