#include "design-core/import/cascade.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "design-core/base/check.h"
#include "design-core/css/value.h"
#include "design-core/import/font_values.h"
#include "design-core/import/property_defaults.h"
#include "design-core/import/shorthand.h"
#include "design-core/import/token_links.h"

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

// The applying declarations, pointing into the rules or into the element's own declarations.
using MatchedRefs = std::vector<std::pair<Prio, const Declaration*>>;

// The rules of one collection that match, each with the highest specificity among its matching
// selectors, and their declarations appended with the collection's levels.
void collect(const std::vector<SelectorKey>& keys, std::optional<PseudoElement> pseudo, const El& element,
             const std::vector<Rule>& rules, const RuleIndex& index, bool user_agent, MatchedRefs& out) {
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
            out.emplace_back(prio, &d);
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

constexpr std::string_view CSS_WIDE_KEYWORDS[] = {"inherit", "initial", "unset", "revert", "revert-layer"};

// The CSS-wide keyword `value` is, trimmed and in any case, in lower case.
std::optional<std::string_view> css_wide_keyword(std::string_view value) {
    std::string_view t = trim_ws(value);
    for (std::string_view keyword : CSS_WIDE_KEYWORDS) {
        if (ascii_iequals(t, keyword)) return keyword;
    }
    return std::nullopt;
}

// Whether the value holds "var(" in any case.
bool contains_var(std::string_view value) {
    for (std::size_t at = value.find('('); at != std::string_view::npos; at = value.find('(', at + 1)) {
        if (at >= 3 && ascii_iequals(value.substr(at - 3, 3), "var")) return true;
    }
    return false;
}

// The declared values of one element, one per longhand or custom property, with the position of the
// first declaration of each custom property.
struct Declared {
    std::unordered_map<std::string, Val, TextHash, std::equal_to<>> values;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> custom_first;
};

// css-cascade-5 §6: the winning declaration of every longhand. The list is walked from the highest
// precedence down and a property keeps the first value it gets, which is the value of the last
// assignment in ascending order; declarations that can no longer change anything are not expanded.
Declared declared_values(const MatchedRefs& matched) {
    Declared out;
    auto assign = [&](std::string_view name, auto&& make) {
        if (out.values.find(name) == out.values.end()) out.values.emplace(std::string(name), make());
    };
    auto settled = [&](std::string_view name) { return out.values.find(name) != out.values.end(); };
    for (std::size_t position = matched.size(); position-- > 0;) {
        const Declaration& d = *matched[position].second;
        std::string_view n = physical(d.name).value_or(std::string_view(d.name));
        if (n.starts_with("--")) {
            out.custom_first.insert_or_assign(std::string(n), position);
            assign(n, [&] { return Val{Val::Text{d.value}}; });
            continue;
        }
        auto longhands = longhands_of(n);
        // A shorthand that does not expand is kept under its own name as well.
        if (settled(n) && std::all_of(longhands.begin(), longhands.end(), settled)) continue;
        if (contains_var(d.value)) {
            if (longhands.empty()) assign(n, [&] { return Val{Val::Text{d.value}}; });
            for (std::string_view l : longhands)
                assign(l, [&] { return Val{Val::Pending{std::string(n), d.value}}; });
            continue;
        }
        if (auto keyword = css_wide_keyword(d.value)) {
            auto text = [&] { return Val{Val::Text{std::string(*keyword)}}; };
            if (longhands.empty()) assign(n, text);
            for (std::string_view l : longhands) assign(l, text);
            continue;
        }
        auto expansion = expand(n, d.value);
        if (!expansion) {
            assign(n, [&] { return Val{Val::Text{d.value}}; });
            continue;
        }
        for (auto& [l, v] : *expansion) assign(physical(l).value_or(l), [&] { return Val{Val::Text{std::move(v)}}; });
    }
    return out;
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

namespace {

// `Cascade::matched` without copying the rules' declarations: the element's presentational hints and
// inline declarations are kept in `own`, which must outlive the answer.
MatchedRefs matched_refs(const Cascade& cascade, NodeIndex element, std::optional<PseudoElement> pseudo,
                         Matched& own) {
    OLVIK_CHECK(cascade.dom && element < cascade.dom->size(), "element outside the import tree");
    const DNode& node = (*cascade.dom)[element];
    El el(*cascade.dom, element);
    std::vector<SelectorKey> keys = element_keys(node);
    MatchedRefs out;
    if (cascade.page_import) collect(keys, pseudo, el, cascade.ua.rules, cascade.ua_index, true, out);
    collect(keys, pseudo, el, cascade.sheets.rules, cascade.sheet_index, false, out);
    if (!pseudo) {
        presentational(node, own);
        inline_style(node, own);
    }
    for (const auto& [prio, d] : own) out.emplace_back(prio, &d);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace

Matched Cascade::matched(NodeIndex element, std::optional<PseudoElement> pseudo) const {
    Matched own;
    Matched out;
    for (const auto& [prio, d] : matched_refs(*this, element, pseudo, own)) out.emplace_back(prio, *d);
    return out;
}

namespace {

// css-variables-1 §3: the element's computed custom properties: the parent's, with registered
// non-inherited ones at their initial value, and its own declared ones resolved over them. The parent's
// map is shared until something changes.
SharedValues custom_values_of(const Inherit& parent, const RegisteredProperties& registered,
                              const std::vector<std::pair<std::string, std::string>>& own_custom) {
    SharedValues custom = parent.custom ? parent.custom : SharedValues::make();
    for (const auto& [name, property] : registered) {
        if (property.inherits) continue;
        auto at = custom->find(name);
        if (property.initial_value) {
            if (at == custom->end() || at->second != *property.initial_value)
                custom.make_mut().insert_or_assign(name, *property.initial_value);
        } else if (at != custom->end()) {
            custom.make_mut().erase(name);
        }
    }
    if (own_custom.empty()) return custom;
    PropertyValues own(own_custom.begin(), own_custom.end());
    CustomResults memo;
    for (const auto& [name, text] : own_custom) {
        ResolutionStack in_progress;
        resolve_custom(name, own, *custom, memo, in_progress);
    }
    PropertyValues& values = custom.make_mut();
    for (auto& [name, result] : memo) {
        if (result) {
            values.insert_or_assign(name, std::move(*result));
        } else {
            values.erase(name);
        }
    }
    return custom;
}

// A shorthand written with var(), substituted and expanded once however many longhands it feeds.
struct PendingExpansion {
    const Val::Pending* pending;
    std::optional<Expansion> substituted;
    std::optional<std::optional<Expansion>> linked;  // computed on first use
};

// The value of longhand `property` in an expansion, matched through `physical`.
std::optional<std::string> longhand_in(const std::optional<Expansion>& expansion, std::string_view property) {
    if (!expansion) return std::nullopt;
    for (const auto& [name, value] : *expansion) {
        if (physical(name).value_or(name) == property) return value;
    }
    return std::nullopt;
}

// css-cascade-5 §7.3: the value a CSS-wide keyword (or an invalid value, as unset) leaves a property.
std::string defaulted(std::string_view property, std::string t, const Inherit& parent) {
    std::string lower = ascii_lower(t);
    if (lower == "unset" || lower == "revert" || lower == "revert-layer")
        return inherits(property) ? "inherit" : "initial";
    if (lower == "inherit") {
        if (inherits(property)) return "inherit";
        if (parent.values) {
            if (auto it = parent.values->find(property); it != parent.values->end()) return it->second;
        }
        return "initial";
    }
    return t;
}

}  // namespace

Inherit Inherit::root(bool page_import) {
    Inherit root;
    root.color = page_import ? "#000000" : "currentcolor";
    root.custom = SharedValues::make();
    root.token_links = SharedValues::make();
    root.values = SharedValues::make();
    return root;
}

Resolved Cascade::resolve(NodeIndex element, std::optional<PseudoElement> pseudo, const Inherit& parent,
                          const RegisteredProperties& registered) const {
    // 1. The ordered declarations.
    Matched own;
    MatchedRefs ordered = matched_refs(*this, element, pseudo, own);

    // 2. The declared map.
    Declared declared = declared_values(ordered);

    // 3. The custom values.
    Resolved out;
    for (const auto& [name, value] : declared.values) {
        if (name.starts_with("--")) out.own_custom.emplace_back(name, std::get<Val::Text>(value.value).text);
    }
    std::sort(out.own_custom.begin(), out.own_custom.end(), [&](const auto& a, const auto& b) {
        return declared.custom_first.at(a.first) < declared.custom_first.at(b.first);
    });
    SharedValues custom = custom_values_of(parent, registered, out.own_custom);

    // 4. The token links of the custom properties; the theme stays borrowed to the end.
    BorrowCell<Theme>::Ref theme_ref = theme.borrow();
    const Theme& tokens = *theme_ref;
    TokenTest token_test = [&](std::string_view name) { return is_token(tokens, *custom, name); };
    SharedValues token_links = custom_property_links(parent.token_links ? parent.token_links : SharedValues::make(),
                                                     out.own_custom, *custom, registered, token_test);

    // 5. The dark flag: light-dark() takes its dark branch only where the page offers a dark scheme.
    std::optional<std::string_view> scheme;
    if (auto it = declared.values.find("color-scheme"); it != declared.values.end()) {
        if (const auto* text = std::get_if<Val::Text>(&it->second.value)) scheme = text->text;
    } else if (parent.values) {
        if (auto at = parent.values->find("color-scheme"); at != parent.values->end()) scheme = at->second;
    }
    bool dark = prefers_dark && scheme && scheme->find("dark") != std::string_view::npos;

    // 6. The resolved text of each declared property.
    bool link = !tokens.tokens.empty();
    LinkCandidates candidates;
    std::vector<PendingExpansion> expansions;
    auto expansion_of = [&](const Val::Pending& pending) -> PendingExpansion& {
        for (PendingExpansion& e : expansions) {
            if (e.pending->shorthand == pending.shorthand && e.pending->raw == pending.raw) return e;
        }
        std::optional<Expansion> substituted;
        if (auto s = substitute(pending.raw, *custom, 0)) substituted = expand(pending.shorthand, *s);
        return expansions.emplace_back(PendingExpansion{&pending, std::move(substituted), std::nullopt});
    };
    for (const auto& [p, v] : declared.values) {
        if (p.starts_with("--")) continue;
        std::optional<std::string> s;
        std::optional<std::string> candidate;
        if (const auto* text = std::get_if<Val::Text>(&v.value)) {
            if (link && find_var(text->text)) candidate = keep_tokens(text->text, *custom, *token_links, token_test, 0);
            s = substitute(text->text, *custom, 0);
        } else {
            const auto& pending = std::get<Val::Pending>(v.value);
            PendingExpansion& e = expansion_of(pending);
            if (link) {
                if (!e.linked) {
                    auto kept = keep_tokens(pending.raw, *custom, *token_links, token_test, 0);
                    e.linked = kept ? expand(pending.shorthand, *kept) : std::nullopt;
                }
                candidate = longhand_in(*e.linked, p);
            }
            s = longhand_in(e.substituted, p);
        }
        if (candidate && find_var(*candidate)) candidates.emplace_back(p, std::move(*candidate));
        std::string t = "unset";
        if (s && !trim_ws(*s).empty()) t = light_dark(trim_ws(*s), dark);
        out.props.insert_or_assign(p, defaulted(p, std::move(t), parent));
    }

    // 7. Colour, current colour, font weight, font size and family.
    FontValues font = font_values(out.props, parent, page_import);

    // 8. The property links.
    if (link) out.links = property_links(candidates, out.props, *custom, tokens);

    // 9. The assembly.
    out.inherit.color = std::move(font.color);
    out.inherit.weight = font.weight;
    out.inherit.keyword_size = font.keyword_size;
    out.inherit.monospace = font.monospace;
    out.inherit.custom = std::move(custom);
    out.inherit.token_links = std::move(token_links);
    out.inherit.values = SharedValues::make(out.props);
    return out;
}

}  // namespace design_core::import
