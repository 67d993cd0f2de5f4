#pragma once
// The front half of the import's cascade (css-cascade-5 §6): an index of each rule collection by the
// rightmost compound of its selectors, the keys under which an element looks rules up, and
// `Cascade::matched`, every declaration that applies to one element or one of its pseudo-elements,
// sorted from lowest to highest precedence.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design-core/import/dom.h"
#include "design-core/selectors/selector.h"
#include "design-core/style/theme.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core::import {

struct SelectorKeyHash {
    std::size_t operator()(const SelectorKey& key) const {
        return std::hash<std::string>()(key.name) * 31 + static_cast<std::size_t>(key.kind);
    }
};

// The selectors filed under one key, as (rule position, selector position) in the indexed rule list.
using RuleRefs = std::vector<std::pair<std::size_t, std::size_t>>;
using RuleIndex = std::unordered_map<SelectorKey, RuleRefs, SelectorKeyHash>;

// Files every selector of `rules` under `SelectorKey::of` it, in rule order, then selector order.
RuleIndex index(const std::vector<Rule>& rules);

// The sort key of one applying declaration; the larger one takes precedence. Fields compare in order.
struct Prio {
    // css-cascade-5 §6.1 origins and importance, with presentational hints and the style attribute.
    enum Level : std::uint8_t {
        UA_NORMAL = 0,
        PRESENTATIONAL = 1,
        PAGE_NORMAL = 2,
        INLINE_NORMAL = 3,
        PAGE_IMPORTANT = 4,
        INLINE_IMPORTANT = 5,
        UA_IMPORTANT = 6,
    };
    static constexpr std::uint32_t UNLAYERED = 0xFFFFFFFF;

    std::uint8_t level = 0;
    std::uint32_t layer = 0;
    Specificity specificity;
    std::uint32_t order = 0;

    auto operator<=>(const Prio&) const = default;
};

using Matched = std::vector<std::pair<Prio, Declaration>>;

// The distinct keys under which an element's rules are filed: any, its tag, its id, then each distinct
// class of its class attribute in order. A class written again adds no key.
std::vector<SelectorKey> element_keys(const DNode& node);

struct Cascade {
    Stylesheets ua;      // the user-agent sheet, in whole-page imports only
    Stylesheets sheets;  // the page's sheets, Tailwind output last
    const Dom* dom = nullptr;
    RuleIndex ua_index;
    RuleIndex sheet_index;
    Theme theme;  // the page's resolved design tokens
    bool page_import = false;
    bool prefers_dark = false;

    // A cascade over finished collections, with their indexes built.
    static Cascade over(const Dom& dom, Stylesheets ua, Stylesheets sheets, bool page_import,
                        bool prefers_dark);

    // Every declaration that applies to the element at `element` (or to its `pseudo`-element) in
    // ascending precedence; declarations of equal precedence keep their written order.
    Matched matched(NodeIndex element, std::optional<PseudoElement> pseudo = std::nullopt) const;
};

}  // namespace design_core::import
