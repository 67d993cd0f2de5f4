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
#include <unordered_map>
#include <utility>
#include <vector>

#include "design-core/css/value.h"

namespace design_core {

// Matching recurses once per compound, into nested selectors too: a complex selector that would put more
// compounds than this in flight (its own plus the most of any selector nested in it) does not parse.
inline constexpr std::size_t MAX_SELECTOR_COMPOUNDS = 256;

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

// One compound of a complex selector, with the combinator joining it to the compound on its left (none
// for the first). A pair of its own rather than `std::pair`, whose constructors' constraints would ask for
// `Compound`'s while `Complex`, which it holds through `Pseudo`, is still being defined.
struct CompoundStep {
    std::optional<Combinator> first;
    Compound second;
    CompoundStep() = default;
    CompoundStep(std::optional<Combinator> combinator, Compound compound);
};

struct Complex {
    // Left to right; every pair but the first holds the combinator joining it to the compound on its left.
    std::vector<CompoundStep> compounds;
    Specificity specificity;
    std::optional<PseudoElement> pseudo_element;
};

// Defined once `Complex` is whole: moving a compound moves the complex selectors its pseudo-classes hold.
inline CompoundStep::CompoundStep(std::optional<Combinator> combinator, Compound compound)
    : first(combinator), second(std::move(compound)) {}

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

// The element operations matching needs. A value is a cheap copyable handle into the caller's tree;
// `key` identifies the element within its tree (an index will do) so that matching can remember the
// answers of nested pseudo-classes instead of recomputing them.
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
    { e.key() } -> std::convertible_to<std::uint64_t>;
};

using Compounds = std::vector<CompoundStep>;

// Whether compound `index` matches `element` and, through the combinators, every compound to its left.
// Matching does not look at a pseudo-element; the cascade filters selectors by it.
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

// The answers of nested selectors during one top-level match. The early abort only covers one complex
// selector: a selector list inside ':is()' (or ':has()', or "of S") nested in another is otherwise
// evaluated again for every placement of the outer one, which multiplies with each level of nesting.
// Below the top level, answers are remembered by (question, element): whole lists, pseudo-classes,
// each compound's outcome and each walk up the ancestors, so each is computed once. The top level,
// which a cascade meets for every element, allocates nothing.
struct Memo {
    // The questions asked about one part of a selector; each is remembered apart.
    enum class Question : std::uint8_t { List, ListWithPseudoElements, Has, Compound, AncestorWalk };
    struct Key {
        const void* what;
        Question question;
        std::uint64_t element;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<const void*>()(k.what) ^ static_cast<std::size_t>(k.question);
            return h ^ (std::hash<std::uint64_t>()(k.element) * 0x9E3779B97F4A7C15ull);
        }
    };
    int depth = 0;  // nesting of selector lists being evaluated
    std::unordered_map<Key, std::uint8_t, KeyHash> answers;

    std::optional<std::uint8_t> find(const Key& key) const {
        auto it = answers.find(key);
        if (it == answers.end()) return std::nullopt;
        return it->second;
    }
    void store(const Key& key, std::uint8_t answer) { answers.emplace(key, answer); }

    // Look up or compute one answer; `what` names the question (a list or a pseudo-class).
    template <typename F>
    Outcome remember(const void* what, Question question, std::uint64_t element, F&& compute) {
        Key key{what, question, element};
        if (depth > 0) {
            if (auto hit = find(key)) return static_cast<Outcome>(*hit);
        }
        ++depth;
        Outcome answer = compute();
        --depth;
        if (depth > 0) store(key, static_cast<std::uint8_t>(answer));
        return answer;
    }
};

template <Element E>
Outcome match_recursive(const Compounds& compounds, std::size_t k, const E& e, Memo& memo);

// Matches when one of the list's selectors matches (selectors with a pseudo-element skipped when
// asked). When every selector tried fails completely, so does the list: no element further up or to
// the left can match it either, which lets the early abort reach through ':is()' and ':where()'.
template <Element E>
Outcome list_outcome(const SelectorList& list, const E& e, bool skip_pseudo_elements, Memo& memo) {
    auto question = skip_pseudo_elements ? Memo::Question::List : Memo::Question::ListWithPseudoElements;
    return memo.remember(&list, question, e.key(), [&] {
        bool tried = false;
        bool all_complete = true;
        for (const auto& complex : list.selectors) {
            if (skip_pseudo_elements && complex.pseudo_element) continue;
            tried = true;
            Outcome r = match_recursive(complex.compounds, complex.compounds.size() - 1, e, memo);
            if (r == Outcome::Matches) return Outcome::Matches;
            if (r != Outcome::FailsCompletely) all_complete = false;
        }
        return tried && all_complete ? Outcome::FailsCompletely : Outcome::FailsLocally;
    });
}

template <Element E>
bool list_matches(const SelectorList& list, const E& e, bool skip_pseudo_elements, Memo& memo) {
    return list_outcome(list, e, skip_pseudo_elements, memo) == Outcome::Matches;
}

template <Element E>
bool complex_matches(const Complex& complex, const E& e, Memo& memo) {
    return match_recursive(complex.compounds, complex.compounds.size() - 1, e, memo) == Outcome::Matches;
}

// selectors-4 §14.3-14.4: the position among siblings that count, against a·n+b.
template <Element E>
bool nth_matches(const Pseudo& p, const E& e, Memo& memo) {
    if (!e.parent()) return false;
    if (p.of && !list_matches(*p.of, e, true, memo)) return false;
    std::string_view tag = e.tag();
    std::int64_t position = 1;
    for (auto s = p.from_end ? e.next_sibling() : e.prev_sibling(); s;
         s = p.from_end ? s->next_sibling() : s->prev_sibling()) {
        bool counts = true;
        if (p.of_type) {
            counts = ascii_iequals(s->tag(), tag);
        } else if (p.of) {
            counts = list_matches(*p.of, *s, false, memo);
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

// selectors-4 §4.5: some element related to E by the relative selector's combinator matches it.
// NOTE: the left end of a relative selector is not anchored at E ('p span' may find its "p" above E).
template <Element E>
bool has_matches(const Pseudo& p, const E& e, Memo& memo) {
    auto found = [&] {
        for (const auto& [combinator, complex] : p.has) {
            switch (combinator) {
                case Combinator::Descendant:
                case Combinator::Child: {
                    bool deep = combinator == Combinator::Descendant || complex.compounds.size() > 1;
                    std::vector<E> stack;
                    for (const auto& child : e.children()) stack.push_back(child);
                    while (!stack.empty()) {
                        E top = std::move(stack.back());
                        stack.pop_back();
                        if (complex_matches(complex, top, memo)) return true;
                        if (deep) {
                            for (const auto& child : top.children()) stack.push_back(child);
                        }
                    }
                    break;
                }
                case Combinator::NextSibling:
                    if (auto next = e.next_sibling(); next && complex_matches(complex, *next, memo)) return true;
                    break;
                case Combinator::SubsequentSibling:
                    for (auto s = e.next_sibling(); s; s = s->next_sibling()) {
                        if (complex_matches(complex, *s, memo)) return true;
                    }
                    break;
            }
        }
        return false;
    };
    return memo.remember(&p, Memo::Question::Has, e.key(),
                         [&] { return found() ? Outcome::Matches : Outcome::FailsLocally; }) ==
           Outcome::Matches;
}

template <Element E>
bool pseudo_matches(const Pseudo& p, const E& e, Memo& memo) {
    using K = Pseudo::Kind;
    switch (p.kind) {
        case K::Root: return e.is_root();
        case K::Empty: return !e.has_child_nodes();
        case K::Nth: return nth_matches(p, e, memo);
        case K::Only: return only_matches(p, e);
        case K::Not: return !list_matches(p.list, e, true, memo);
        case K::Is:
        case K::Where: return list_matches(p.list, e, true, memo);
        case K::Has: return has_matches(p, e, memo);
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

// Matches, or why not: ':is()' and ':where()' may fail completely (see `list_outcome`).
template <Element E>
Outcome pseudo_outcome(const Pseudo& p, const E& e, Memo& memo) {
    using K = Pseudo::Kind;
    if (p.kind == K::Is || p.kind == K::Where) return list_outcome(p.list, e, true, memo);
    return pseudo_matches(p, e, memo) ? Outcome::Matches : Outcome::FailsLocally;
}

// Matches, fails at this element only, or fails completely (when a logical pseudo-class does).
template <Element E>
Outcome compound_outcome(const Compound& c, const E& e, Memo& memo) {
    constexpr Outcome fails = Outcome::FailsLocally;
    if (c.tag && !ascii_iequals(e.tag(), *c.tag)) return fails;
    if (c.id) {
        auto id = e.attr("id");
        if (!id || *id != *c.id) return fails;
    }
    if (!c.classes.empty()) {
        auto cls = e.attr("class");
        if (!cls) return fails;
        for (const auto& name : c.classes) {
            if (!words_contain(*cls, name)) return fails;
        }
    }
    for (const auto& a : c.attrs) {
        auto value = e.attr(a.name);
        if (!value || !attr_matches(a, *value)) return fails;
    }
    for (const auto& p : c.pseudos) {
        Outcome r = pseudo_outcome(p, e, memo);
        if (r != Outcome::Matches) return r;
    }
    return Outcome::Matches;
}

template <Element E>
bool compound_matches(const Compound& c, const E& e, Memo& memo) {
    return compound_outcome(c, e, memo) == Outcome::Matches;
}

template <Element E>
Outcome ancestor_walk(const Compounds& compounds, std::size_t j, const E& start, Memo& memo);

// selectors-4 §16 (combinators), evaluated right to left with early abort.
template <Element E>
Outcome match_step(const Compounds& compounds, std::size_t k, const E& e, Memo& memo) {
    if (Outcome c = compound_outcome(compounds[k].second, e, memo); c != Outcome::Matches) return c;
    if (k == 0) return Outcome::Matches;
    switch (*compounds[k].first) {
        case Combinator::Descendant: {
            auto parent = e.parent();
            if (!parent) return Outcome::FailsCompletely;
            return ancestor_walk(compounds, k - 1, *parent, memo);
        }
        case Combinator::Child: {
            auto parent = e.parent();
            if (!parent) return Outcome::FailsCompletely;
            return match_recursive(compounds, k - 1, *parent, memo);
        }
        case Combinator::NextSibling: {
            auto prev = e.prev_sibling();
            if (!prev) return Outcome::FailsAllSiblings;
            return match_recursive(compounds, k - 1, *prev, memo);
        }
        case Combinator::SubsequentSibling:
            for (auto s = e.prev_sibling(); s; s = s->prev_sibling()) {
                Outcome r = match_recursive(compounds, k - 1, *s, memo);
                if (r != Outcome::FailsLocally) return r;
            }
            return Outcome::FailsAllSiblings;
    }
    return Outcome::FailsLocally;
}

template <Element E>
Outcome match_recursive(const Compounds& compounds, std::size_t k, const E& e, Memo& memo) {
    if (memo.depth == 0) return match_step(compounds, k, e, memo);
    Memo::Key key{&compounds[k], Memo::Question::Compound, e.key()};
    if (auto hit = memo.find(key)) return static_cast<Outcome>(*hit);
    Outcome r = match_step(compounds, k, e, memo);
    memo.store(key, static_cast<std::uint8_t>(r));
    return r;
}

// The first decisive outcome of compound j and those left of it at `start` or one of its ancestors,
// nearest first: a match, or a complete failure that no element further up can escape.
template <Element E>
Outcome ancestor_walk(const Compounds& compounds, std::size_t j, const E& start, Memo& memo) {
    if (memo.depth == 0) {
        for (std::optional<E> a = start; a; a = a->parent()) {
            Outcome r = match_recursive(compounds, j, *a, memo);
            if (r == Outcome::Matches || r == Outcome::FailsCompletely) return r;
        }
        return Outcome::FailsCompletely;
    }
    // Every element passed on the way up shares the outcome of the walk from it.
    const void* walk = &compounds[j];
    std::vector<std::uint64_t> passed;
    Outcome result = Outcome::FailsCompletely;
    for (std::optional<E> a = start; a; a = a->parent()) {
        if (auto hit = memo.find(Memo::Key{walk, Memo::Question::AncestorWalk, a->key()})) {
            result = static_cast<Outcome>(*hit);
            break;
        }
        passed.push_back(a->key());
        Outcome r = match_recursive(compounds, j, *a, memo);
        if (r == Outcome::Matches || r == Outcome::FailsCompletely) {
            result = r;
            break;
        }
    }
    for (std::uint64_t key : passed) {
        memo.store(Memo::Key{walk, Memo::Question::AncestorWalk, key}, static_cast<std::uint8_t>(result));
    }
    return result;
}

}  // namespace selector_detail

template <Element E>
bool match_from(const Compounds& compounds, std::size_t index, const E& element) {
    if (index >= compounds.size()) return false;
    selector_detail::Memo memo;
    return selector_detail::match_recursive(compounds, index, element, memo) == selector_detail::Outcome::Matches;
}

}  // namespace design_core
