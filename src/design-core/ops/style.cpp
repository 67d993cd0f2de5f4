/*
 * Writes style declarations and text into document nodes, and reads text properties back from a
 * node's spans or from its ancestors. Spans override the node's own style, so writing a text style
 * first strips it from the spans and then stores it on the node. `bake_inherited` copies onto a
 * node what `inherited_style` finds above it, then has the document resolve any `var()` text it
 * stored. It and `set_text` read through `get` and ask for `node_mut` when there is something to
 * change.
 */
#include "design-core/ops/style.h"

#include <algorithm>

#include "design-core/css/declarations.h"
#include "design-core/css/property.h"
#include "design-core/css/value.h"
#include "design-core/style/theme.h"

namespace design_core::ops {

namespace {

// Shorthands such as `font` stand beside their longhands because names are matched exactly.
// `text-align` is absent, so setting it leaves the spans alone. Keep the array size equal to the
// number of entries: spare slots would be empty strings, and `is_text_style` would then accept an
// empty name.
constexpr std::array<std::string_view, 21> TEXT_STYLES = {
    "font",
    "color",
    "font-size",
    "font-style",
    "font-family",
    "font-weight",
    "line-height",
    "text-shadow",
    "word-spacing",
    "font-variant",
    "letter-spacing",
    "text-transform",
    "text-decoration",
    "font-variant-caps",
    "text-decoration-line",
    "font-variant-numeric",
    "text-decoration-style",
    "text-decoration-color",
    "text-underline-offset",
    "font-feature-settings",
    "text-decoration-thickness",
};

// Empty text counts as blank. `decode_utf8` moves `pos` past the character it reads, which is what
// ends the loop.
bool is_blank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!is_css_ws(decode_utf8(text, pos))) return false;
    }
    return true;
}

// A UTF-8 continuation byte (10xxxxxx) never starts a character.
bool is_boundary(std::string_view text, std::size_t pos) {
    // Both ends of the text count as boundaries, and testing them first keeps `text[pos]` inside
    // the text.
    return pos == 0 || pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Keeps each span on the characters it covered: the edit replaced old[p, n - s) by new[p, m - s).
void remap_spans(std::vector<Span>& spans, std::string_view old_text, std::string_view new_text) {
    // The edit is taken as one replaced stretch between a common prefix of `p` bytes and a common
    // suffix of `s` bytes. From "big red cat" to "big blue cat", `p` is 4 and `s` is 4, so old [4,
    // 7) became new [4, 8). A span on "red" becomes [4, 8) and one on "cat" moves from [8, 11) to
    // [9, 12).
    const std::size_t n = old_text.size();
    const std::size_t m = new_text.size();
    const std::size_t shorter = std::min(n, m);
    // Bytes can match halfway into a character: "é" and "è" share their first byte, so `p` reaches
    // 1 and is then taken back to 0. Otherwise a span edge could land inside a character.
    std::size_t p = 0;
    while (p < shorter && old_text[p] == new_text[p]) ++p;
    while (p > 0 && !(is_boundary(old_text, p) && is_boundary(new_text, p))) --p;
    // Counting `p` in the limit stops the suffix from reusing prefix bytes. From "aa" to "aaa" the
    // prefix takes both old bytes and `s` stays 0.
    std::size_t s = 0;
    while (p + s < shorter && old_text[n - 1 - s] == new_text[m - 1 - s]) ++s;
    while (s > 0 && !(is_boundary(old_text, n - s) && is_boundary(new_text, m - s))) --s;

    const std::size_t old_end = n - s;
    const std::size_t new_end = m - s;
    auto shifted = [&](std::size_t b) { return b + m - n; };  // b >= old_end, so no wrap below 0
    // A start inside the replaced stretch drops back to `p` and an end inside it goes out to
    // `new_end`, so a span that touched part of the old stretch covers all of the new one. Text
    // inserted exactly between two spans joins the one that starts there, since an edge at `p`
    // does not move.
    for (Span& span : spans) {
        const std::size_t a = span.start;
        const std::size_t b = span.end;
        span.start = a <= p ? a : a < old_end ? p : shifted(a);
        span.end = b <= p ? b : b < old_end ? new_end : shifted(b);
    }
    // Deleting all the text under a span leaves its start equal to its end. From "abc" to "ac", a
    // span on "b" becomes [1, 1) and goes.
    std::erase_if(spans, [&](const Span& span) { return span.start >= span.end || span.end > m; });
}

std::string not_rendered(std::string_view name, std::string_view value) {
    return "`" + std::string(name) + ": " + std::string(value) + "` is preserved for export but not rendered";
}

}  // namespace

bool is_text_style(std::string_view name) {
    return std::find(TEXT_STYLES.begin(), TEXT_STYLES.end(), name) != TEXT_STYLES.end();
}

OpResult<std::vector<std::string>> set_styles(
    Document& doc, NodeId id, const std::vector<std::pair<std::string, std::string>>& declarations) {
    if (!doc.contains(id)) return err(OpError::no_node(id));
    const std::optional<std::string> mode = doc.mode_of(id);
    // Tokens may have other values in the node's mode, so `var()` is resolved against that view of
    // the theme.
    const Theme theme = mode ? doc.theme().in_mode(*mode) : doc.theme();

    Node* node = doc.node_mut(id);
    // Spans are cleared for the whole list before the first value is written. A shorthand also
    // clears its longhands, since a span's own `font-size` would still override a new `font` on
    // the node.
    for (const auto& [name, value] : declarations) {
        const std::string n = normalize_property_name(name);
        if (!is_text_style(n)) continue;
        const std::vector<std::string> longhands = shorthand_longhands(n);
        for (Span& span : node->spans) {
            span.style.remove(n);
            for (const std::string& longhand : longhands) span.style.remove(longhand);
        }
    }

    std::vector<std::string> warnings;
    for (const auto& [name, value] : declarations) {
        const std::string n = normalize_property_name(name);
        // AD-HOC: the style record refuses, and does not store, a value that could end its
        // declaration or block when written out; say so rather than report it as stored.
        if (!is_plain_property_name(n) || !is_contained_value(trim_ws(value))) {
            warnings.push_back("`" + name + ": " + value +
                               "` was not stored: it could end the declaration it is written into");
            continue;
        }
        bool drawn = true;
        if (find_var(value) && !n.starts_with("--")) {
            // The value is stored with its `var()` text beside the resolved result. If the token
            // is unknown, the text is stored all the same, so one declaration can give two
            // warnings.
            if (auto resolved = theme.resolve_depth(value, 0)) {
                drawn = node->style.set_resolved(n, value, *resolved);
            } else {
                warnings.push_back("`" + value + "` names a token the theme does not define");
                drawn = node->style.set(n, value);
            }
        } else {
            drawn = node->style.set(n, value);
        }
        if (!drawn) warnings.push_back(not_rendered(name, value));
    }
    return warnings;
}

SpanValue span_value(const Node& node, std::string_view property) {
    const std::string* text = node.content.text_value();
    if (!text) return {};
    struct Setter {
        const Span* span;
        std::string value;
    };
    std::vector<Setter> setters;
    for (const Span& span : node.spans) {
        // An empty span covers no characters, so its value must not make the result Mixed.
        if (span.start >= span.end) continue;
        if (auto v = span.style.get(property)) setters.push_back({&span, std::move(*v)});
    }
    if (setters.empty()) return {};
    const std::string& first = setters.front().value;
    for (const Setter& s : setters) {
        if (s.value != first) return {SpanValue::Kind::Mixed, {}, {}};
    }

    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // Clamped to the text, so a span left past its end cannot make the walk read outside it.
    for (const Setter& s : setters) {
        ranges.emplace_back(std::min(s.span->start, text->size()), std::min(s.span->end, text->size()));
    }
    // The walk below finds gaps by comparing each start with the end reached so far, so it needs
    // the ranges ordered by start.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string_view all = *text;
    std::size_t covered = 0;
    // A gap matters only if it holds a visible character. In "ab cd", spans [0, 2) and [3, 5)
    // leave just the space at 2 uncovered, so the value is still Uniform. Taking the maximum keeps
    // a short span nested in a longer one from moving `covered` back.
    for (const auto& [start, end] : ranges) {
        if (start > covered && !is_blank(all.substr(covered, start - covered)))
            return {SpanValue::Kind::Mixed, {}, {}};
        covered = std::max(covered, end);
    }
    if (covered < all.size() && !is_blank(all.substr(covered))) return {SpanValue::Kind::Mixed, {}, {}};

    // Spans can agree on the value yet differ in their token, or have none. The result is then
    // Uniform without a token.
    std::optional<std::string> token = setters.front().span->style.token_for(property);
    for (const Setter& s : setters) {
        if (!token) break;
        if (s.span->style.token_for(property) != token) token.reset();
    }
    return {SpanValue::Kind::Uniform, first, token};
}

Style inherited_style(const Document& doc, NodeId id) {
    Style inherited;
    std::vector<NodeId> chain = doc.ancestors(id);
    std::reverse(chain.begin(), chain.end());  // the parent first
    std::vector<Declarations> declared;
    declared.reserve(chain.size());
    for (NodeId ancestor : chain) declared.push_back(doc.get(ancestor)->style.declarations());
    // Each property is looked up separately, so the colour may come from the parent and the font
    // size from an ancestor further up.
    for (std::string_view property : INHERITED_TEXT_PROPERTIES) {
        for (const Declarations& list : declared) {
            auto it =
                std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.first == property; });
            if (it == list.end()) continue;
            inherited.set(it->first, it->second);
            break;
        }
    }
    return inherited;
}

void bake_inherited(Document& doc, NodeId id) {
    if (!doc.contains(id)) return;
    const Declarations inherited = inherited_style(doc, id).declarations();
    const Style& own = doc.get(id)->style;
    // The missing declarations are collected before write access is asked for, because `own`
    // refers to the node as it was read.
    Declarations missing;
    for (const auto& declaration : inherited) {
        if (!own.get(declaration.first)) missing.push_back(declaration);
    }
    if (missing.empty()) return;
    Node* node = doc.node_mut(id);
    bool tokens = false;
    for (const auto& [name, value] : missing) {
        node->style.set(name, value);
        tokens = tokens || find_var(value).has_value();
    }
    // NOTE: a baked var() text is stored as written; resolving it now keeps the text drawn with its
    // token's value instead of waiting for the next theme change.
    if (tokens) {
        const NodeId one[] = {id};
        doc.resolve_tokens(one);
    }
}

OpResult<Unit> set_text(Document& doc, NodeId id, std::string_view text) {
    const Node* node = doc.get(id);
    if (!node) return err(OpError::no_node(id));
    if (const std::string* old_text = node->content.text_value()) {
        if (*old_text == text) return Unit{};
        // A copy: the write access may replace the node that `old_text` points into.
        const std::string before = *old_text;
        Node* writable = doc.node_mut(id);
        // Spans are moved while the old text is still known; their offsets mean nothing against
        // the new text until then.
        if (!writable->spans.empty()) remap_spans(writable->spans, before, text);
        writable->content = Content::text(std::string(text));
        return Unit{};
    }
    // A node with children, or with content that is neither text nor a child list, is refused, so
    // setting a text cannot discard layers.
    const auto* kids = node->content.child_ids();
    if (kids && kids->empty()) {
        doc.node_mut(id)->content = Content::text(std::string(text));
        return Unit{};
    }
    return err(OpError(id.to_string() + " is not a text layer"));
}

}  // namespace design_core::ops
