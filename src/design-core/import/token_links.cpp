/*
 * Decides which of an element's values may keep pointing at design tokens instead of plain
 * results. custom_property_links starts from the parent's map and works through the element's own
 * declarations, asking token_test which names are tokens themselves. property_links is the later
 * check: it expands the var() references of a candidate and compares the outcome with what the
 * cascade resolved, so a link that would change the look is left out.
 */
#include "design-core/import/token_links.h"

#include "design-core/import/emit.h"

namespace design_core::import {

namespace {

bool has_var(std::string_view text) { return find_var(text).has_value(); }

}  // namespace

bool is_token(const Theme& theme, const PropertyValues& custom, std::string_view name) {
    auto value = custom.find(name);
    if (value == custom.end()) return false;
    if (auto base = theme.get(name); base && *base == value->second) return true;
    for (const Mode& mode : theme.modes) {
        for (const Token& override_ : mode.overrides) {
            if (override_.name != name) continue;
            if (override_.value == value->second) return true;
            // The first override of the name settles this mode; the next mode is still tried.
            break;
        }
    }
    return false;
}

SharedValues custom_property_links(const SharedValues& parent_links,
                                   const std::vector<std::pair<std::string, std::string>>& own_custom,
                                   const PropertyValues& custom, const RegisteredProperties& registered,
                                   const TokenTest& token_test) {
    SharedValues links = parent_links;
    auto remove = [&](std::string_view name) {
        // The map is looked up before make_mut, so a name without a link causes no change. The
        // find inside erase runs after make_mut and so gives an iterator into the map being
        // changed.
        if (links->find(name) != links->end()) links.make_mut().erase(links->find(name));
    };
    for (const auto& [name, property] : registered) {
        if (!property.inherits) remove(name);
    }
    if (own_custom.empty()) return links;
    // With --a: var(--b) declared before --b: var(--brand), the first pass reaches --a while --b
    // has no link of its own yet; the second finds it in links.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [name, declared] : own_custom) {
            if (token_test(name)) {
                remove(name);
                continue;
            }
            auto kept = keep_tokens(declared, custom, *links, token_test, 0);
            if (!kept || !has_var(*kept)) {
                remove(name);
                continue;
            }
            auto at = links->find(name);
            // Writing just real differences keeps the parent's map shared when a child repeats the
            // same declaration.
            if (at == links->end() || at->second != *kept) links.make_mut().insert_or_assign(name, std::move(*kept));
        }
    }
    return links;
}

PropertyValues property_links(const LinkCandidates& candidates, const PropertyValues& props,
                              const PropertyValues& custom, const Theme& theme) {
    PropertyValues links;
    // If a property occurs twice, the last candidate that passes wins; a failing one leaves an
    // earlier accepted link in place.
    for (const auto& [property, candidate] : candidates) {
        auto resolved = props.find(property);
        if (resolved == props.end()) continue;
        // Either source will do; the element's own custom values are the cheaper to read.
        auto from_custom = substitute(candidate, custom, 0);
        bool kept = from_custom && equal_values(property, *from_custom, resolved->second);
        if (!kept) {
            auto from_theme = theme.resolve_depth(candidate, 0);
            kept = from_theme && equal_values(property, *from_theme, resolved->second);
        }
        if (kept) links.insert_or_assign(property, candidate);
    }
    return links;
}

}  // namespace design_core::import
