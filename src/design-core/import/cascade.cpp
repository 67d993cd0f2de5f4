#include "design-core/import/cascade.h"

#include <algorithm>
#include <array>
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

// One applying declaration, pointing into the rules or into the element's own declarations, with its
// prepared form where the cascade has one.
struct Ref {
    Prio prio;
    const Declaration* declaration;
    const PreparedDeclaration* prepared;
    std::uint32_t seq;  // the position it was collected at: equal priorities keep it
};
using MatchedRefs = std::vector<Ref>;

// The rules of one collection that match, each with the highest specificity among its matching
// selectors, and their declarations appended with the collection's levels.
void collect(const std::vector<SelectorKey>& keys, std::optional<PseudoElement> pseudo, const El& element,
             const std::vector<Rule>& rules, const RuleIndex& index, const PreparedRules* prepared,
             bool user_agent, MatchedRefs& out) {
    if (keys.empty() || index.empty()) return;
    if (prepared && prepared->rules.size() != rules.size()) prepared = nullptr;
    // The matching rules, each once with its best matching selector: `seen` holds, by rule position,
    // the generation of the call that last met the rule and where in `hits` it went.
    thread_local std::vector<std::pair<std::size_t, Specificity>> hits;
    thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    thread_local std::uint32_t generation = 0;
    hits.clear();
    if (seen.size() < rules.size()) seen.resize(rules.size());
    if (++generation == 0) {
        std::fill(seen.begin(), seen.end(), std::pair<std::uint32_t, std::uint32_t>{});
        generation = 1;
    }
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
            auto& [met, at] = seen[r];
            if (met == generation) {
                hits[at].second = std::max(hits[at].second, selector.specificity);
                continue;
            }
            met = generation;
            at = static_cast<std::uint32_t>(hits.size());
            hits.emplace_back(r, selector.specificity);
        }
    }
    // In the order of their normal declarations' precedence, so that those come out sorted.
    std::sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
        const Rule& x = rules[a.first];
        const Rule& y = rules[b.first];
        if (x.layer != y.layer) return static_cast<std::uint32_t>(x.layer) < static_cast<std::uint32_t>(y.layer);
        if (auto c = a.second <=> b.second; c != 0) return c < 0;
        return x.order < y.order;
    });
    out.reserve(out.size() + 2 * hits.size());
    for (const auto& [r, specificity] : hits) {
        const Rule& rule = rules[r];
        auto order = static_cast<std::uint32_t>(rule.order);
        // css-cascade-5 §6.4.4: unlayered (-1) sorts above every layer for normal declarations; the
        // bitwise inversion turns that around for important ones.
        auto layer = static_cast<std::uint32_t>(rule.layer);
        const std::vector<Declaration>& declarations = *rule.declarations;
        const PreparedDeclaration* forms =
            prepared && prepared->rules[r].size() == declarations.size() ? prepared->rules[r].data() : nullptr;
        for (std::size_t k = 0; k < declarations.size(); ++k) {
            const Declaration& d = declarations[k];
            Prio prio;
            if (user_agent) {
                prio = {d.important ? Prio::UA_IMPORTANT : Prio::UA_NORMAL, 0, specificity, order};
            } else {
                prio = {d.important ? Prio::PAGE_IMPORTANT : Prio::PAGE_NORMAL, d.important ? ~layer : layer,
                        specificity, order};
            }
            out.push_back({prio, &d, forms ? forms + k : nullptr, static_cast<std::uint32_t>(out.size())});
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

// The prepared form of declaration `d`, its names numbered by `names` (anything with `intern`).
template <typename Names>
PreparedDeclaration prepare(const Declaration& d, Names& names) {
    PreparedDeclaration out;
    auto add = [&](std::string_view name, std::string value, std::optional<std::uint32_t> pending = std::nullopt) {
        out.assignments.push_back({names.intern(name), pending, std::move(value)});
    };
    std::string_view n = physical(d.name).value_or(std::string_view(d.name));
    if (n.starts_with("--")) {
        out.custom = true;
        add(n, d.value);
        return out;
    }
    auto longhands = longhands_of(n);
    if (contains_var(d.value)) {
        if (longhands.empty()) add(n, d.value);
        if (!longhands.empty()) {
            std::uint32_t shorthand = names.intern(n);
            for (std::string_view l : longhands) add(l, d.value, shorthand);
        }
        return out;
    }
    if (auto keyword = css_wide_keyword(d.value)) {
        if (longhands.empty()) add(n, std::string(*keyword));
        for (std::string_view l : longhands) add(l, std::string(*keyword));
        return out;
    }
    auto expansion = expand(n, d.value);
    if (!expansion) {
        add(n, d.value);
        return out;
    }
    for (auto& [l, v] : *expansion) add(physical(l).value_or(l), std::move(v));
    return out;
}

PreparedRules prepare_rules(const std::vector<Rule>& rules, PropertyNames& names) {
    PreparedRules out;
    out.rules.reserve(rules.size());
    for (const Rule& rule : rules) {
        auto& forms = out.rules.emplace_back();
        forms.reserve(rule.declarations->size());
        for (const Declaration& d : *rule.declarations) forms.push_back(prepare(d, names));
    }
    return out;
}

// The cascade's names, with the names of one resolution's own declarations numbered after them.
class LocalNames {
  public:
    explicit LocalNames(const PropertyNames* base) : base_(base), base_size_(base ? base->size() : 0) {}
    std::uint32_t intern(std::string_view name) {
        if (base_) {
            if (auto id = base_->find(name)) return *id;
        }
        return base_size_ + extra_.intern(name);
    }
    std::optional<std::uint32_t> find(std::string_view name) const {
        if (base_) {
            if (auto id = base_->find(name)) return id;
        }
        if (auto id = extra_.find(name)) return base_size_ + *id;
        return std::nullopt;
    }
    std::string_view name(std::uint32_t id) const {
        return id < base_size_ ? base_->name(id) : extra_.name(id - base_size_);
    }
    std::uint32_t size() const { return base_size_ + extra_.size(); }

  private:
    const PropertyNames* base_;
    std::uint32_t base_size_;
    PropertyNames extra_;
};

// css-cascade-5 §6: the winning declaration of every property, by number. The list is walked from the
// highest precedence down and a property keeps the first value it gets, which is the value of the last
// assignment in ascending order. The slots are reused from one resolution to the next: a slot belongs
// to the current one when it carries the current generation.
class Declared {
  public:
    struct Slot {
        std::uint32_t generation = 0;
        const PreparedDeclaration::Assignment* value = nullptr;
        std::size_t custom_first = 0;  // the position of the first declaration of a custom property
    };

    Declared() {
        if (++scratch().generation == 0) {  // wrapped: forget every slot
            scratch().slots.assign(scratch().slots.size(), Slot{});
            scratch().generation = 1;
        }
        scratch().touched.clear();
    }

    void walk(const MatchedRefs& matched) {
        Scratch& sc = scratch();
        for (std::size_t position = matched.size(); position-- > 0;) {
            const PreparedDeclaration& d = *matched[position].prepared;
            for (const auto& a : d.assignments) {
                if (a.property >= sc.slots.size()) sc.slots.resize(std::max<std::size_t>(a.property + 1, 2 * sc.slots.size()));
                Slot& slot = sc.slots[a.property];
                if (d.custom) slot.custom_first = position;
                if (slot.generation == sc.generation) continue;
                slot.generation = sc.generation;
                slot.value = &a;
                sc.touched.push_back(a.property);
            }
        }
    }

    // The properties given a value, in the order they got it.
    const std::vector<std::uint32_t>& properties() const { return scratch().touched; }
    const Slot& slot(std::uint32_t id) const { return scratch().slots[id]; }
    const PreparedDeclaration::Assignment* find(std::optional<std::uint32_t> id) const {
        const Scratch& sc = scratch();
        if (!id || *id >= sc.slots.size() || sc.slots[*id].generation != sc.generation) return nullptr;
        return sc.slots[*id].value;
    }

  private:
    struct Scratch {
        std::vector<Slot> slots;
        std::vector<std::uint32_t> touched;
        std::uint32_t generation = 0;
    };
    static Scratch& scratch() {
        thread_local Scratch s;
        return s;
    }
};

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

std::uint32_t PropertyNames::intern(std::string_view name) {
    if (auto id = find(name)) return *id;
    auto id = static_cast<std::uint32_t>(names_.size());
    const std::string& kept = names_.emplace_back(name);
    ids_.emplace(std::string_view(kept), id);
    return id;
}

std::optional<std::uint32_t> PropertyNames::find(std::string_view name) const {
    auto it = ids_.find(name);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

Cascade Cascade::over(const Dom& dom, Stylesheets ua, Stylesheets sheets, bool page_import,
                      bool prefers_dark) {
    Cascade cascade;
    cascade.ua = std::move(ua);
    cascade.sheets = std::move(sheets);
    cascade.dom = &dom;
    cascade.ua_index = index(cascade.ua.rules);
    cascade.sheet_index = index(cascade.sheets.rules);
    auto prepared = std::make_shared<PreparedCascade>();
    prepared->ua = prepare_rules(cascade.ua.rules, prepared->names);
    prepared->sheets = prepare_rules(cascade.sheets.rules, prepared->names);
    cascade.prepared = std::move(prepared);
    cascade.page_import = page_import;
    cascade.prefers_dark = prefers_dark;
    return cascade;
}

namespace {

// The forms of the element's style attribute from `memo`, worked out and kept there when the text is new
// and the memo has room; nothing when the element has no style attribute or the memo is full.
const StyleAttributeMemo::Forms* style_attribute_forms(const Cascade& cascade, const DNode& node,
                                                       StyleAttributeMemo& memo) {
    auto style = first_attr(node, "style");
    if (!style) return nullptr;
    const PreparedCascade* prepared = cascade.prepared.get();
    if (memo.prepared_for != prepared) {  // numbered by another cascade's names
        memo.by_text.clear();
        memo.prepared_for = prepared;
    }
    if (auto found = memo.by_text.find(*style); found != memo.by_text.end()) return found->second.get();
    if (memo.by_text.size() >= StyleAttributeMemo::limit) return nullptr;
    auto forms = std::make_unique<StyleAttributeMemo::Forms>();
    inline_style(node, forms->declarations);
    // Kept prepared only when every name has the cascade's number: a resolution numbers others itself.
    LocalNames names(prepared ? &prepared->names : nullptr);
    for (const auto& [prio, d] : forms->declarations) forms->prepared.push_back(prepare(d, names));
    if (!prepared || names.size() != prepared->names.size()) forms->prepared.clear();
    return memo.by_text.emplace(std::string(*style), std::move(forms)).first->second.get();
}

// `Cascade::matched` without copying the rules' declarations: the element's presentational hints and
// inline declarations are kept in `own` (the style attribute's in `memo`, when given), which must
// outlive the answer.
MatchedRefs matched_refs(const Cascade& cascade, NodeIndex element, std::optional<PseudoElement> pseudo,
                         Matched& own, StyleAttributeMemo* memo = nullptr) {
    OLVIK_CHECK(cascade.dom && element < cascade.dom->size(), "element outside the import tree");
    const DNode& node = (*cascade.dom)[element];
    El el(*cascade.dom, element);
    std::vector<SelectorKey> keys = element_keys(node);
    MatchedRefs out;
    const PreparedCascade* prepared = cascade.prepared.get();
    if (cascade.page_import)
        collect(keys, pseudo, el, cascade.ua.rules, cascade.ua_index, prepared ? &prepared->ua : nullptr, true, out);
    collect(keys, pseudo, el, cascade.sheets.rules, cascade.sheet_index, prepared ? &prepared->sheets : nullptr,
            false, out);
    const StyleAttributeMemo::Forms* kept = nullptr;
    if (!pseudo) {
        presentational(node, own);
        if (memo) kept = style_attribute_forms(cascade, node, *memo);
        if (!kept) inline_style(node, own);
    }
    for (const auto& [prio, d] : own) out.push_back({prio, &d, nullptr, static_cast<std::uint32_t>(out.size())});
    if (kept) {
        for (std::size_t i = 0; i < kept->declarations.size(); ++i)
            out.push_back({kept->declarations[i].first, &kept->declarations[i].second,
                           kept->prepared.empty() ? nullptr : &kept->prepared[i],
                           static_cast<std::uint32_t>(out.size())});
    }
    // Sorted by precedence, equal ones in collection order: grouped by level first (stably), then each
    // group sorted unless it already is, as the normal declarations of rules are.
    auto before = [](const Ref& a, const Ref& b) {
        if (auto c = a.prio <=> b.prio; c != 0) return c < 0;
        return a.seq < b.seq;
    };
    if (std::is_sorted(out.begin(), out.end(), before)) return out;
    constexpr std::size_t LEVELS = Prio::UA_IMPORTANT + 1;
    std::array<std::size_t, LEVELS + 1> start{};
    for (const Ref& ref : out) ++start[std::min<std::size_t>(ref.prio.level, LEVELS - 1) + 1];
    for (std::size_t l = 0; l < LEVELS; ++l) start[l + 1] += start[l];
    MatchedRefs grouped(out.size());
    std::array<std::size_t, LEVELS + 1> next = start;
    for (const Ref& ref : out) grouped[next[std::min<std::size_t>(ref.prio.level, LEVELS - 1)]++] = ref;
    for (std::size_t l = 0; l < LEVELS; ++l) {
        auto from = grouped.begin() + static_cast<std::ptrdiff_t>(start[l]);
        auto to = grouped.begin() + static_cast<std::ptrdiff_t>(start[l + 1]);
        if (!std::is_sorted(from, to, before)) std::sort(from, to, before);
    }
    return grouped;
}

}  // namespace

Matched Cascade::matched(NodeIndex element, std::optional<PseudoElement> pseudo) const {
    Matched own;
    Matched out;
    for (const Ref& ref : matched_refs(*this, element, pseudo, own)) out.emplace_back(ref.prio, *ref.declaration);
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
    std::uint32_t shorthand;
    const std::string* raw;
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
                          const RegisteredProperties& registered, StyleAttributeMemo* memo) const {
    // The ordered declarations; the element's own ones are prepared here unless the memo has them.
    Matched own;
    MatchedRefs ordered = matched_refs(*this, element, pseudo, own, memo);
    LocalNames names(prepared ? &prepared->names : nullptr);
    std::deque<PreparedDeclaration> own_forms;
    for (Ref& ref : ordered) {
        if (!ref.prepared) ref.prepared = &own_forms.emplace_back(prepare(*ref.declaration, names));
    }

    // The declared map.
    Declared declared;
    declared.walk(ordered);

    // The custom values.
    Resolved out;
    std::vector<std::pair<std::size_t, std::uint32_t>> customs;  // (first position, property)
    for (std::uint32_t id : declared.properties()) {
        if (names.name(id).starts_with("--")) customs.emplace_back(declared.slot(id).custom_first, id);
    }
    std::sort(customs.begin(), customs.end());
    out.own_custom.reserve(customs.size());
    for (auto [position, id] : customs) out.own_custom.emplace_back(names.name(id), declared.slot(id).value->value);
    SharedValues custom = custom_values_of(parent, registered, out.own_custom);

    // The token links of the custom properties; the theme stays borrowed to the end.
    BorrowCell<Theme>::Ref theme_ref = theme.borrow();
    const Theme& tokens = *theme_ref;
    TokenTest token_test = [&](std::string_view name) { return is_token(tokens, *custom, name); };
    SharedValues token_links = custom_property_links(parent.token_links ? parent.token_links : SharedValues::make(),
                                                     out.own_custom, *custom, registered, token_test);

    // The dark flag: light-dark() takes its dark branch only where the page offers a dark scheme.
    std::optional<std::string_view> scheme;
    if (const auto* declared_scheme = declared.find(names.find("color-scheme"))) {
        if (!declared_scheme->pending_shorthand) scheme = declared_scheme->value;
    } else if (parent.values) {
        if (auto at = parent.values->find("color-scheme"); at != parent.values->end()) scheme = at->second;
    }
    bool dark = prefers_dark && scheme && scheme->find("dark") != std::string_view::npos;

    // The resolved text of each declared property.
    bool link = !tokens.tokens.empty();
    LinkCandidates candidates;
    std::vector<PendingExpansion> expansions;
    auto expansion_of = [&](const PreparedDeclaration::Assignment& pending) -> PendingExpansion& {
        for (PendingExpansion& e : expansions) {
            if (e.shorthand == *pending.pending_shorthand && *e.raw == pending.value) return e;
        }
        std::optional<Expansion> substituted;
        if (auto s = substitute(pending.value, *custom, 0))
            substituted = expand(names.name(*pending.pending_shorthand), *s);
        return expansions.emplace_back(
            PendingExpansion{*pending.pending_shorthand, &pending.value, std::move(substituted), std::nullopt});
    };
    out.props.reserve(declared.properties().size());
    for (std::uint32_t id : declared.properties()) {
        std::string_view p = names.name(id);
        if (p.starts_with("--")) continue;
        const PreparedDeclaration::Assignment& v = *declared.slot(id).value;
        std::optional<std::string> s;
        std::optional<std::string> candidate;
        if (!v.pending_shorthand) {
            if (link && find_var(v.value)) candidate = keep_tokens(v.value, *custom, *token_links, token_test, 0);
            s = substitute(v.value, *custom, 0);
        } else {
            PendingExpansion& e = expansion_of(v);
            if (link) {
                if (!e.linked) {
                    auto kept = keep_tokens(v.value, *custom, *token_links, token_test, 0);
                    e.linked = kept ? expand(names.name(e.shorthand), *kept) : std::nullopt;
                }
                candidate = longhand_in(*e.linked, p);
            }
            s = longhand_in(e.substituted, p);
        }
        if (candidate && find_var(*candidate)) candidates.emplace_back(std::string(p), std::move(*candidate));
        std::string t = "unset";
        if (s && !trim_ws(*s).empty()) t = light_dark(trim_ws(*s), dark);
        out.props.insert_or_assign(std::string(p), defaulted(p, std::move(t), parent));
    }

    // Colour, current colour, font weight, font size and family.
    FontValues font = font_values(out.props, parent, page_import);

    // The property links.
    if (link) out.links = property_links(candidates, out.props, *custom, tokens);

    // The assembly.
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
