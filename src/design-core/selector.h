#pragma once
// CSS selectors as the HTML import understands them: a practical subset of Selectors Level 4 (type,
// universal, class, id and attribute selectors, the four combinators, structural and form-state
// pseudo-classes, :is()/:where()/:not()/:has(), the nth family with "of S", five pseudo-element kinds),
// their specificity (selectors-4 §17), and right-to-left matching against any element tree that offers
// the `Element` operations. Unsupported pseudo-classes parse into `Never` and match nothing.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/css/value.h"

namespace design_core {

// A complex selector with more compounds than this does not parse; it keeps matching's recursion shallow.
inline constexpr std::size_t MAX_SELECTOR_COMPOUNDS = 128;

struct Specificity {
    std::uint32_t ids = 0;
    std::uint32_t classes = 0;
    std::uint32_t types = 0;

    Specificity& operator+=(const Specificity& o) {
        ids += o.ids;
        classes += o.classes;
        types += o.types;
        return *this;
    }
    auto operator<=>(const Specificity&) const = default;
};

enum class AttrOp { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };

struct AttrSelector {
    std::string name;   // lower-cased
    std::string value;  // case kept; empty for `Exists`
    bool case_insensitive = false;
    AttrOp op = AttrOp::Exists;
};

enum class Combinator { Descendant, Child, NextSibling, SubsequentSibling };

enum class PseudoElement { Before, After, Marker, Placeholder, Other };

struct Complex;

struct SelectorList {
    std::vector<Complex> selectors;

    // A strict list over the whole text (white space around it and its commas allowed).
    static std::optional<SelectorList> parse(std::string_view text);
    // The largest specificity among the selectors; 0, 0, 0 for an empty list.
    Specificity max_specificity() const;
};

// One pseudo-class test. Only the members of its kind are meaningful.
struct Pseudo {
    enum class Kind {
        Root,
        Empty,
        Nth,
        Only,
        Not,
        Is,
        Where,
        Has,
        AnyLink,
        Checked,
        Disabled,
        Enabled,
        Required,
        Optional,
        ReadWrite,
        PlaceholderShown,
        Never,
    };
    Kind kind = Kind::Never;
    // Nth: a·n+b, counted among same-tag siblings (`of_type`) or siblings matching `of`, from either end.
    std::optional<SelectorList> of;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool of_type = false;  // also Only
    bool from_end = false;
    // Not, Is, Where.
    SelectorList list;
    // Has: relative selectors.
    std::vector<std::pair<Combinator, Complex>> has;
};

struct Compound {
    std::vector<std::string> classes;
    std::vector<AttrSelector> attrs;
    std::vector<Pseudo> pseudos;
    std::optional<std::string> tag;  // lower-cased; absent for "*" or no type selector
    std::optional<std::string> id;
};

struct Complex {
    // Left to right; every pair but the first holds the combinator joining it to the compound on its left.
    std::vector<std::pair<std::optional<Combinator>, Compound>> compounds;
    Specificity specificity;
    std::optional<PseudoElement> pseudo_element;
};

// The cascade's bucket for a rule, taken from a complex selector's last compound.
struct SelectorKey {
    enum class Kind { Id, Class, Tag, Any };
    Kind kind = Kind::Any;
    std::string name;

    static SelectorKey of(const Complex& complex);
    bool operator==(const SelectorKey&) const = default;
};

PseudoElement pseudo_element(std::string_view lower_name);
bool is_form_control(std::string_view tag);

// The element operations matching needs. A value is a cheap copyable handle into the caller's tree.
template <typename E>
concept Element = std::copyable<E> && requires(const E& e, std::string_view name) {
    { e.attr(name) } -> std::convertible_to<std::optional<std::string_view>>;
    { e.parent() } -> std::same_as<std::optional<E>>;
    { e.prev_sibling() } -> std::same_as<std::optional<E>>;
    { e.next_sibling() } -> std::same_as<std::optional<E>>;
    { e.is_root() } -> std::convertible_to<bool>;
    { e.tag() } -> std::convertible_to<std::string_view>;
    { e.children() } -> std::ranges::input_range;
    { e.has_child_nodes() } -> std::convertible_to<bool>;
};

using Compounds = std::vector<std::pair<std::optional<Combinator>, Compound>>;

template <Element E>
bool match_from(const Compounds& compounds, std::size_t index, const E& element);

// ---- Matching ----

namespace selector_detail {

// The tests of a compound that do not walk the tree.
bool words_contain(std::string_view words, std::string_view word);
bool attr_matches(const AttrSelector& sel, std::string_view value);
bool nth_fits(std::int64_t a, std::int64_t b, std::int64_t position);

// How a failed match restricts the search of the compounds to the right (the early-abort scheme of
// browser engines): a failure "for all siblings" ends a sibling walk, a "complete" failure also ends
// every ancestor walk, since no element further up or to the left can then satisfy the left part.
enum class Outcome { Matches, FailsLocally, FailsAllSiblings, FailsCompletely };

template <Element E>
bool matches_any(const std::vector<Complex>& list, const E& e, bool skip_pseudo_elements) {
    for (const auto& complex : list) {
        if (skip_pseudo_elements && complex.pseudo_element) continue;
        if (match_from(complex.compounds, complex.compounds.size() - 1, e)) return true;
    }
    return false;
}

template <Element E>
bool nth_matches(const Pseudo& p, const E& e) {
    if (!e.parent()) return false;
    if (p.of && !matches_any(p.of->selectors, e, true)) return false;
    std::string_view tag = e.tag();
    std::int64_t position = 1;
    for (auto s = p.from_end ? e.next_sibling() : e.prev_sibling(); s;
         s = p.from_end ? s->next_sibling() : s->prev_sibling()) {
        bool counts = true;
        if (p.of_type) {
            counts = ascii_iequals(s->tag(), tag);
        } else if (p.of) {
            counts = matches_any(p.of->selectors, *s, false);
        }
        if (counts) ++position;
    }
    return nth_fits(p.a, p.b, position);
}

template <Element E>
bool only_matches(const Pseudo& p, const E& e) {
    if (!e.parent()) return false;
    std::string_view tag = e.tag();
    if (!p.of_type) return !e.prev_sibling() && !e.next_sibling();
    for (auto s = e.prev_sibling(); s; s = s->prev_sibling()) {
        if (ascii_iequals(s->tag(), tag)) return false;
    }
    for (auto s = e.next_sibling(); s; s = s->next_sibling()) {
        if (ascii_iequals(s->tag(), tag)) return false;
    }
    return true;
}

template <Element E>
bool has_matches(const Pseudo& p, const E& e) {
    for (const auto& [combinator, complex] : p.has) {
        std::size_t last = complex.compounds.size() - 1;
        switch (combinator) {
            case Combinator::Descendant:
            case Combinator::Child: {
                bool deep = combinator == Combinator::Descendant || complex.compounds.size() > 1;
                std::vector<E> stack;
                for (const auto& child : e.children()) stack.push_back(child);
                while (!stack.empty()) {
                    E top = std::move(stack.back());
                    stack.pop_back();
                    if (match_from(complex.compounds, last, top)) return true;
                    if (deep) {
                        for (const auto& child : top.children()) stack.push_back(child);
                    }
                }
                break;
            }
            case Combinator::NextSibling:
                if (auto next = e.next_sibling(); next && match_from(complex.compounds, last, *next)) return true;
                break;
            case Combinator::SubsequentSibling:
                for (auto s = e.next_sibling(); s; s = s->next_sibling()) {
                    if (match_from(complex.compounds, last, *s)) return true;
                }
                break;
        }
    }
    return false;
}

template <Element E>
bool pseudo_matches(const Pseudo& p, const E& e) {
    using K = Pseudo::Kind;
    switch (p.kind) {
        case K::Root: return e.is_root();
        case K::Empty: return !e.has_child_nodes();
        case K::Nth: return nth_matches(p, e);
        case K::Only: return only_matches(p, e);
        case K::Not: return !matches_any(p.list.selectors, e, true);
        case K::Is:
        case K::Where: return matches_any(p.list.selectors, e, true);
        case K::Has: return has_matches(p, e);
        case K::Never: return false;
        default: break;
    }
    // The form states read attributes only: there is no live form state in an imported page.
    std::string_view tag = e.tag();
    auto has = [&](std::string_view name) { return e.attr(name).has_value(); };
    switch (p.kind) {
        case K::AnyLink: return (tag == "a" || tag == "area") && has("href");
        case K::Checked: return (tag == "input" && has("checked")) || (tag == "option" && has("selected"));
        case K::Disabled: return is_form_control(tag) && has("disabled");
        case K::Enabled: return is_form_control(tag) && !has("disabled");
        case K::Required: return is_form_control(tag) && has("required");
        case K::Optional: return is_form_control(tag) && !has("required");
        case K::ReadWrite: return (tag == "input" || tag == "textarea") && !has("readonly") && !has("disabled");
        case K::PlaceholderShown: {
            if ((tag != "input" && tag != "textarea") || !has("placeholder")) return false;
            auto value = e.attr("value");
            return !value || std::string_view(*value).empty();
        }
        default: return false;
    }
}

template <Element E>
bool compound_matches(const Compound& c, const E& e) {
    if (c.tag && !ascii_iequals(e.tag(), *c.tag)) return false;
    if (c.id) {
        auto id = e.attr("id");
        if (!id || *id != *c.id) return false;
    }
    if (!c.classes.empty()) {
        auto cls = e.attr("class");
        if (!cls) return false;
        for (const auto& name : c.classes) {
            if (!words_contain(*cls, name)) return false;
        }
    }
    for (const auto& a : c.attrs) {
        auto value = e.attr(a.name);
        if (!value || !attr_matches(a, *value)) return false;
    }
    for (const auto& p : c.pseudos) {
        if (!pseudo_matches(p, e)) return false;
    }
    return true;
}

// selectors-4 §4 (combinators), evaluated right to left with early abort.
template <Element E>
Outcome match_recursive(const Compounds& compounds, std::size_t k, const E& e) {
    if (!compound_matches(compounds[k].second, e)) return Outcome::FailsLocally;
    if (k == 0) return Outcome::Matches;
    switch (*compounds[k].first) {
        case Combinator::Descendant:
            for (auto a = e.parent(); a; a = a->parent()) {
                Outcome r = match_recursive(compounds, k - 1, *a);
                if (r == Outcome::Matches || r == Outcome::FailsCompletely) return r;
            }
            return Outcome::FailsCompletely;
        case Combinator::Child: {
            auto parent = e.parent();
            if (!parent) return Outcome::FailsCompletely;
            return match_recursive(compounds, k - 1, *parent);
        }
        case Combinator::NextSibling: {
            auto prev = e.prev_sibling();
            if (!prev) return Outcome::FailsAllSiblings;
            return match_recursive(compounds, k - 1, *prev);
        }
        case Combinator::SubsequentSibling:
            for (auto s = e.prev_sibling(); s; s = s->prev_sibling()) {
                Outcome r = match_recursive(compounds, k - 1, *s);
                if (r != Outcome::FailsLocally) return r;
            }
            return Outcome::FailsAllSiblings;
    }
    return Outcome::FailsLocally;
}

}  // namespace selector_detail

// Whether compound `index` matches `element` and, through the combinators, every compound to its left.
// Matching does not look at a pseudo-element; the cascade filters selectors by it.
template <Element E>
bool match_from(const Compounds& compounds, std::size_t index, const E& element) {
    if (index >= compounds.size()) return false;
    return selector_detail::match_recursive(compounds, index, element) == selector_detail::Outcome::Matches;
}

}  // namespace design_core
