// Token links of a style record: which properties were authored with var() references, and keeping
// their resolved values up to date.

#include <algorithm>

#include "design-core/css/declarations.h"
#include "design-core/css/property.h"
#include "design-core/style/style.h"
#include "design-core/style/theme.h"

namespace design_core {

namespace {

// A name stands for its longhands when it is a shorthand, else for itself.
std::vector<std::string> covered(std::string_view name) {
    std::vector<std::string> longhands = shorthand_longhands(name);
    if (longhands.empty()) longhands.emplace_back(name);
    return longhands;
}

bool overlaps(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (const std::string& x : a) {
        if (std::find(b.begin(), b.end(), x) != b.end()) return true;
    }
    return false;
}

}  // namespace

// Records the authored text alone; the property's stored value is not touched here. The name is
// normalized first, because `token` compares normalized names.
void Style::link(std::string_view property, std::string_view text) {
    std::string_view t = trim_ws(text);
    std::string n = normalize_property_name(property);
    // The writers output the property with the authored text; neither may end the declaration.
    if (!is_plain_property_name(n) || !is_contained_value(t)) return;
    // Earlier links covering any of the same longhands go first, so two links made here do not
    // compete for one longhand.
    forget_token(n);
    token_links.emplace_back(std::move(n), std::string(t));
}

std::optional<std::string> Style::token(std::string_view property) const {
    std::string n = normalize_property_name(property);
    for (const auto& [p, text] : token_links) {
        if (p == n) return text;
    }
    return std::nullopt;
}

// Answers a token name when the link is a single bare var() call, whether it was made on the
// property or on a shorthand covering it. `property` is compared as given, without the
// normalization `token` applies.
std::optional<std::string> Style::token_for(std::string_view property) const {
    for (const auto& [p, raw] : token_links) {
        if (p != property) {
            std::vector<std::string> longhands = shorthand_longhands(p);
            if (std::find(longhands.begin(), longhands.end(), property) == longhands.end()) continue;
        }
        std::string_view text = trim_ws(raw);
        if (text.size() <= 4 || !text.starts_with("var(") || !text.ends_with(")")) continue;
        // For "var(--brand)", 12 bytes long, this takes 7 bytes from index 4, which is "--brand".
        std::string_view inner = trim_ws(text.substr(4, text.size() - 5));
        if (inner.size() < 2 || !inner.starts_with("--")) continue;
        // A space, comma or parenthesis means a fallback or a second call, as in "var(--a)
        // var(--b)", so the link does not stand for one token.
        if (inner.find_first_of(" (,") != std::string_view::npos) continue;
        return std::string(inner);
    }
    return std::nullopt;
}

// Works in both directions: a shorthand's name drops links on its longhands, and a longhand's name
// drops a link on its shorthand.
void Style::forget_token(std::string_view name) {
    if (token_links.empty()) return;
    std::vector<std::string> names = covered(name);
    std::erase_if(token_links, [&](const auto& link) {
        return link.first == name || overlaps(covered(link.first), names);
    });
}

bool Style::set_resolved(std::string_view name, std::string_view text, std::string_view value) {
    std::string_view t = trim_ws(text);
    if (!is_contained_value(t) || !is_contained_value(trim_ws(value)) ||
        !is_plain_property_name(normalize_property_name(name)))
        return false;
    bool drawn = set(name, value);
    // Added after `set`, so nothing `set` does to the links can remove this one.
    token_links.emplace_back(normalize_property_name(name), std::string(t));
    return drawn;
}

void Style::detach_token(const Theme& theme, std::string_view token) {
    // `uses` also follows references through base tokens, so a link that reaches the token
    // indirectly is dropped as well.
    std::erase_if(token_links, [&](const auto& link) { return theme.uses(link.second, token); });
}

void Style::rename_token(std::string_view old_name, std::string_view new_name) {
    for (auto& link : token_links) link.second = rename_references(link.second, old_name, new_name);
    for (auto& [name, value] : extras) {
        if (!name.starts_with("--")) value = rename_references(value, old_name, new_name);
    }
}

void Style::resolve_tokens(const Theme& theme) {
    // The links are moved out because `set_resolved` appends to `token_links` while the loop below
    // runs. Extras are copied into the same list for that reason too: `set` may change them.
    Declarations work = std::move(token_links);
    token_links.clear();
    for (const auto& [name, value] : extras) {
        if (!name.starts_with("--") && find_var(value)) work.emplace_back(name, value);
    }
    for (const auto& [property, text] : work) {
        auto resolved = theme.resolve_depth(text, 0);
        // With --brand at #ff0000, a link of color to "var(--brand)" sets color to #ff0000 and
        // keeps the link. Text that does not resolve is passed to `set` as authored, without a
        // link being added here.
        if (resolved && is_contained_value(trim_ws(*resolved))) {
            (void)set_resolved(property, text, *resolved);
        } else {
            (void)set(property, text);
        }
    }
}

}  // namespace design_core
