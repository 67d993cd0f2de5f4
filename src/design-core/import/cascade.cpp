#include "design-core/import/cascade.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "design-core/base/check.h"
#include "design-core/css/value.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

namespace {

bool is_html_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool has_presentational_size(std::string_view tag) {
    for (std::string_view t : {"img", "svg", "video", "embed", "input", "canvas", "iframe", "object"}) {
        if (tag == t) return true;
    }
    return false;
}

std::optional<std::string_view> first_attr(const DNode& node, std::string_view name) {
    for (const auto& [n, v] : node.attrs) {
        if (n == name) return v;
    }
    return std::nullopt;
}

// The rules of one collection that match, each with the highest specificity among its matching
// selectors, and their declarations appended with the collection's levels.
void collect(const std::vector<SelectorKey>& keys, std::optional<PseudoElement> pseudo, const El& element,
             const std::vector<Rule>& rules, const RuleIndex& index, bool user_agent, Matched& out) {
    if (keys.empty() || index.empty()) return;
    std::unordered_map<std::size_t, Specificity> matched;
    for (const SelectorKey& key : keys) {
        auto bucket = index.find(key);
        if (bucket == index.end()) continue;
        for (auto [r, s] : bucket->second) {
            OLVIK_CHECK(r < rules.size() && s < rules[r].selectors.selectors.size(),
                        "rule index out of its list");
            const Complex& selector = rules[r].selectors.selectors[s];
            // A pseudo-element the import does not know is never what it asks for.
            if (selector.pseudo_element == PseudoElement::Other || selector.pseudo_element != pseudo)
                continue;
            if (!match_from(selector.compounds, selector.compounds.size() - 1, element)) continue;
            auto [at, fresh] = matched.try_emplace(r, selector.specificity);
            if (!fresh) at->second = std::max(at->second, selector.specificity);
        }
    }
    for (const auto& [r, specificity] : matched) {
        const Rule& rule = rules[r];
        auto order = static_cast<std::uint32_t>(rule.order);
        // css-cascade-5 §6.4.4: unlayered (-1) sorts above every layer for normal declarations; the
        // bitwise inversion turns that around for important ones.
        auto layer = static_cast<std::uint32_t>(rule.layer);
        for (const Declaration& d : *rule.declarations) {
            Prio prio;
            if (user_agent) {
                prio = {d.important ? Prio::UA_IMPORTANT : Prio::UA_NORMAL, 0, specificity, order};
            } else {
                prio = {d.important ? Prio::PAGE_IMPORTANT : Prio::PAGE_NORMAL, d.important ? ~layer : layer,
                        specificity, order};
            }
            out.emplace_back(prio, d);
        }
    }
}

// html.spec.whatwg.org §15.4.3 (dimension attributes): width and height of embedded content.
void presentational(const DNode& node, Matched& out) {
    if (!has_presentational_size(node.tag)) return;
    for (std::string_view name : {"width", "height"}) {
        auto attr = first_attr(node, name);
        if (!attr) continue;
        std::string value(trim_ws(*attr));
        if (parse_decimal(value)) value += "px";
        if (!is_length_like(value) && !value.ends_with('%')) continue;
        out.emplace_back(Prio{Prio::PRESENTATIONAL, 0, {}, 0}, Declaration{std::string(name), value, false});
    }
}

// css-style-attr-1 §3: the style attribute's declarations, above every normal rule.
void inline_style(const DNode& node, Matched& out) {
    auto style = first_attr(node, "style");
    if (!style) return;
    for (Declaration& d : declarations(*style)) {
        Prio prio{
            d.important ? Prio::INLINE_IMPORTANT : Prio::INLINE_NORMAL, Prio::UNLAYERED, {}, Prio::UNLAYERED};
        out.emplace_back(prio, std::move(d));
    }
}

}  // namespace

RuleIndex index(const std::vector<Rule>& rules) {
    RuleIndex out;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const auto& selectors = rules[r].selectors.selectors;
        for (std::size_t s = 0; s < selectors.size(); ++s)
            out[SelectorKey::of(selectors[s])].emplace_back(r, s);
    }
    return out;
}

std::vector<SelectorKey> element_keys(const DNode& node) {
    std::vector<SelectorKey> keys{{SelectorKey::Kind::Any, {}}, {SelectorKey::Kind::Tag, node.tag}};
    if (auto id = first_attr(node, "id")) keys.push_back({SelectorKey::Kind::Id, std::string(*id)});
    if (auto classes = first_attr(node, "class")) {
        // Each distinct class once: a class repeated many times over walks its bucket once.
        std::unordered_set<std::string_view> seen;
        std::string_view rest = *classes;
        while (!rest.empty()) {
            std::size_t start = 0;
            while (start < rest.size() && is_html_space(rest[start])) ++start;
            std::size_t end = start;
            while (end < rest.size() && !is_html_space(rest[end])) ++end;
            std::string_view token = rest.substr(start, end - start);
            if (!token.empty() && seen.insert(token).second)
                keys.push_back({SelectorKey::Kind::Class, std::string(token)});
            rest.remove_prefix(end);
        }
    }
    return keys;
}

Cascade Cascade::over(const Dom& dom, Stylesheets ua, Stylesheets sheets, bool page_import,
                      bool prefers_dark) {
    Cascade cascade;
    cascade.ua = std::move(ua);
    cascade.sheets = std::move(sheets);
    cascade.dom = &dom;
    cascade.ua_index = index(cascade.ua.rules);
    cascade.sheet_index = index(cascade.sheets.rules);
    cascade.page_import = page_import;
    cascade.prefers_dark = prefers_dark;
    return cascade;
}

Matched Cascade::matched(NodeIndex element, std::optional<PseudoElement> pseudo) const {
    OLVIK_CHECK(dom && element < dom->size(), "element outside the import tree");
    const DNode& node = (*dom)[element];
    El el(*dom, element);
    std::vector<SelectorKey> keys = element_keys(node);
    Matched out;
    if (page_import) collect(keys, pseudo, el, ua.rules, ua_index, true, out);
    collect(keys, pseudo, el, sheets.rules, sheet_index, false, out);
    if (!pseudo) {
        presentational(node, out);
        inline_style(node, out);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace design_core::import
