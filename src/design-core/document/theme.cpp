// The theme on the document: the mode in force at a node, re-resolution of token-linked styles, and
// replacing the theme.

#include <map>

#include "design-core/document/document.h"
#include "design-core/document/style_links.h"

namespace design_core {

namespace {

// Spans carry styles of their own, so a node with a plain style still counts when one span uses a
// token.
bool node_uses_tokens(const Node& node) {
    if (uses_tokens(node.style)) return true;
    for (const Span& span : node.spans) {
        if (uses_tokens(span.style)) return true;
    }
    return false;
}

bool theme_has_mode(const Theme& theme, std::string_view name) {
    for (const Mode& mode : theme.modes) {
        if (mode.name == name) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> Document::mode_of(NodeId id) const {
    // The walk starts at the node itself and climbs to the root; an unknown id gives no mode.
    for (const Node* node = get(id); node; node = node->parent ? get(*node->parent) : nullptr) {
        if (auto mode = node->attr("data-theme")) {
            if (theme_has_mode(theme_, *mode)) return std::string(*mode);
            // The nearest data-theme decides even when the theme has no such mode: inside "dark",
            // a node marked "foo" gets the base theme, not "dark".
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void Document::resolve_tokens(std::span<const NodeId> ids) {
    // Each mode's theme is built once per call, however many nodes share the mode.
    std::map<std::string, Theme, std::less<>> mode_themes;
    for (NodeId id : ids) {
        const Node* node = get(id);
        if (!node || !node_uses_tokens(*node)) continue;
        const Theme* theme = &theme_;
        if (std::optional<std::string> mode = mode_of(id)) {
            auto it = mode_themes.find(*mode);
            if (it == mode_themes.end()) it = mode_themes.emplace(*mode, theme_in_mode(theme_, *mode)).first;
            theme = &it->second;
        }
        Style style = node->style;
        resolve_style_tokens(style, *theme);
        std::vector<Span> spans = node->spans;
        for (Span& span : spans) resolve_style_tokens(span.style, *theme);
        // Resolution runs on copies, so node_mut is called only for a node whose style or spans
        // really changed.
        if (style == node->style && spans == node->spans) continue;
        Node* target = node_mut(id);
        target->style = std::move(style);
        target->spans = std::move(spans);
    }
}

void Document::set_theme(Theme theme) {
    if (theme == theme_) return;
    // The new theme must be in place before resolve_tokens, which reads both modes and tokens from
    // theme_.
    theme_ = std::move(theme);
    ++version_;
    changes_.exclusive().tokens_dirty = true;
    const std::vector<NodeId> ids = nodes_.keys();
    resolve_tokens(ids);
}

void Document::edit_token_users(const std::function<void(Style&)>& edit) {
    for (NodeId id : nodes_.keys()) {
        const Node* node = get(id);
        if (!node || !node_uses_tokens(*node)) continue;
        Node* target = node_mut(id);
        edit(target->style);
        // Once a node qualifies, the edit reaches its style and all its spans, including those
        // without tokens.
        for (Span& span : target->spans) edit(span.style);
    }
}

}  // namespace design_core
