/*
 * Changes the theme's tokens and modes, and the references that nodes make to them. Theme edits
 * work on a copy that is handed back through `set_theme`; renaming and removing first adjust the
 * styles that use the token, so that those styles fit the new theme when it arrives.
 * `replace_tokens` and `set_mode` leave the theme alone and edit nodes, so they call
 * `resolve_tokens` themselves once the edits are done. Arguments are checked before the first
 * write in each operation.
 */
#include "design-core/ops/tokens.h"

#include <algorithm>
#include <functional>

#include "design-core/css/declarations.h"
#include "design-core/css/value.h"
#include "design-core/ops/insert.h"
#include "design-core/style/theme.h"

namespace design_core::ops {

namespace {

std::string quoted(std::string_view text) {
    return "`" + std::string(text) + "`";
}

OpError not_a_token_name(std::string_view name) {
    return OpError(quoted(name) + " is not a token name; tokens start with `--`");
}

// The theme refuses a value that could end its declaration or block when the theme is written out;
// without this check such a value would be dropped while the call reported success.
std::optional<OpError> unstorable(std::string_view value) {
    if (is_contained_value(trim_ws(value))) return std::nullopt;
    return OpError(quoted(value) + " cannot be stored: it could end the declaration it is written into");
}

// Quotes and square brackets are refused anywhere in the name: `dark` passes and `dark"]` does
// not.
bool is_mode_name(std::string_view name) {
    return !name.empty() && name.find_first_of("\"'[]") == std::string_view::npos;
}

bool has_token(const Theme& theme, std::string_view name) {
    return theme.get(name).has_value();
}

// The index gives each pair its own temporary, so references parked in the first phase stay apart
// until the second.
std::string temporary_name(std::size_t i) {
    return "--olvik-replacing-" + std::to_string(i);
}

// Both phases of a simultaneous rename: every from name to its temporary, then each temporary to its
// to name, so pairs that swap tokens do not run into each other.
void rename_all(const std::vector<std::pair<std::string, std::string>>& pairs,
                const std::function<void(std::string_view, std::string_view)>& rename) {
    // With the pairs `--a` to `--b` and `--b` to `--a`, the text `var(--a) var(--b)` first gets
    // temporaries 0 and 1, then becomes `var(--b) var(--a)`. Renaming directly would turn both
    // into `--a`. In a chain of `--a` to `--b` and `--b` to `--c`, an old `--a` stops at `--b`. If
    // a from name appears twice, the first pair takes its references.
    for (std::size_t i = 0; i < pairs.size(); ++i) rename(pairs[i].first, temporary_name(i));
    for (std::size_t i = 0; i < pairs.size(); ++i) rename(temporary_name(i), pairs[i].second);
}

std::string renamed_text(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    rename_all(pairs,
               [&](std::string_view from, std::string_view to) { text = rename_references(text, from, to); });
    return text;
}

}  // namespace

OpResult<Unit> set_token(Document& doc, std::string_view name, std::string_view value) {
    const std::string_view n = trim_ws(name);
    if (!is_token_name(n)) return err(not_a_token_name(n));
    // An empty value is an error here, while `set_token_in_mode` reads it as a request to clear
    // the override.
    if (trim_ws(value).empty()) return err(OpError(quoted(n) + " needs a value"));
    if (auto refused = unstorable(value)) return err(std::move(*refused));
    Theme theme = doc.theme();
    // The copy is installed only when `set` returns true; otherwise the document is not touched
    // and the call still succeeds.
    if (theme.set(n, value)) doc.set_theme(std::move(theme));
    return Unit{};
}

OpResult<Unit> set_token_in_mode(Document& doc, std::string_view mode, std::string_view name,
                                 std::string_view value) {
    const std::string_view m = trim_ws(mode);
    const std::string_view n = trim_ws(name);
    if (!is_mode_name(m)) return err(OpError(quoted(m) + " is not a mode name"));
    // A mode only overrides a token that already has a value of its own, so the name must be in
    // the theme first.
    if (!has_token(doc.theme(), n)) {
        return err(OpError("there is no token " + quoted(n) + "; give it a value without a mode first"));
    }
    Theme theme = doc.theme();
    if (!trim_ws(value).empty()) {
        if (auto refused = unstorable(value)) return err(std::move(*refused));
        if (theme.set_in_mode(m, n, value)) doc.set_theme(std::move(theme));
        return Unit{};
    }
    auto it =
        std::find_if(theme.modes.begin(), theme.modes.end(), [&](const Mode& x) { return x.name == m; });
    // Clearing an override in a mode the theme lacks is a success with nothing to do.
    if (it == theme.modes.end()) return Unit{};
    // Comparing the sizes shows whether an override was really removed; if not, the theme is not
    // installed again.
    const std::size_t before = it->overrides.size();
    std::erase_if(it->overrides, [&](const Token& t) { return t.name == n; });
    if (it->overrides.size() == before) return Unit{};
    // This drops each mode without overrides, not just the one edited. It must come after the last
    // use of `it`, which the erase can invalidate.
    std::erase_if(theme.modes, [](const Mode& x) { return x.overrides.empty(); });
    doc.set_theme(std::move(theme));
    return Unit{};
}

OpResult<Unit> rename_token(Document& doc, std::string_view old_name, std::string_view new_name) {
    const std::string_view to = trim_ws(new_name);
    if (!is_token_name(to)) return err(not_a_token_name(to));
    // Renaming a token to its own name is let through; any other existing name is refused, as two
    // tokens would end up under one name.
    if (to != old_name && has_token(doc.theme(), to)) {
        return err(OpError("a token named " + quoted(to) + " already exists"));
    }
    Theme theme = doc.theme();
    // When the theme has nothing to rename, the call ends as a success before any style is edited.
    if (!theme.rename(old_name, to)) return Unit{};
    // The styles must carry the new name before the theme goes in. Installing it resolves the
    // token users again, and a reference to the old name would no longer find a token.
    doc.edit_token_users([&](Style& style) { style.rename_token(old_name, to); });
    doc.set_theme(std::move(theme));
    return Unit{};
}

OpResult<Unit> remove_token(Document& doc, std::string_view name) {
    // The untouched copy serves twice: its size shows whether anything was removed, and
    // `detach_token` needs a theme that still holds the token being removed.
    const Theme before = doc.theme();
    Theme theme = before;
    theme.remove(name);
    if (theme.tokens.size() == before.tokens.size()) {
        return err(OpError("there is no token " + quoted(name)));
    }
    // Links are cut before the new theme is installed, so resolving again does not meet references
    // to a token that is gone.
    doc.edit_token_users([&](Style& style) { style.detach_token(before, name); });
    doc.set_theme(std::move(theme));
    return Unit{};
}

OpResult<std::vector<NodeId>> replace_tokens(Document& doc, std::span<const NodeId> ids,
                                             const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Only the target name has to exist in the theme. The source may be missing, which lets
    // references to an absent token be moved to a present one.
    for (const auto& [from, to] : pairs) {
        if (!is_token_name(from)) return err(not_a_token_name(from));
        if (!is_token_name(to)) return err(not_a_token_name(to));
        if (!has_token(doc.theme(), to)) {
            return err(OpError("there is no token " + quoted(to) + "; add it with set_tokens first"));
        }
    }
    for (NodeId id : ids) {
        if (!doc.contains(id)) return err(OpError::no_node(id));
    }

    std::vector<NodeId> changed;
    for (NodeId top : normalize_selection(doc, ids)) {
        for (NodeId id : doc.descendants(top)) {
            const Node& original = *doc.get(id);
            // The renames run on a copy, so a node that comes out equal never gets write access
            // and is not reported. A pair whose two names are the same ends that way.
            Node copy = original;
            auto rename_style = [&](Style& style) {
                rename_all(pairs,
                           [&](std::string_view from, std::string_view to) { style.rename_token(from, to); });
            };
            rename_style(copy.style);
            for (Span& span : copy.spans) rename_style(span.style);
            // SVG markup and attributes are plain text rather than styles, so their references are
            // rewritten as text, and only where `var(` occurs.
            if (auto* svg = std::get_if<Content::Svg>(&copy.content.payload)) {
                if (svg->markup.find("var(") != std::string::npos)
                    svg->markup = renamed_text(svg->markup, pairs);
            }
            for (auto& attribute : copy.attributes) {
                if (attribute.second.find("var(") != std::string::npos) {
                    attribute.second = renamed_text(attribute.second, pairs);
                }
            }
            if (copy.style == original.style && copy.spans == original.spans &&
                copy.content == original.content && copy.attributes == original.attributes) {
                continue;
            }
            // `original` must not be read after this call, because write access may replace the
            // node it refers to.
            Node* node = doc.node_mut(id);
            node->style = std::move(copy.style);
            node->spans = std::move(copy.spans);
            node->content = std::move(copy.content);
            node->attributes = std::move(copy.attributes);
            changed.push_back(id);
        }
    }
    // The theme has not changed, so nothing else would bring the drawn values in line with the new
    // references.
    doc.resolve_tokens(changed);
    return changed;
}

OpResult<Unit> set_mode(Document& doc, std::span<const NodeId> ids, std::optional<std::string_view> mode) {
    if (mode) {
        const auto& modes = doc.theme().modes;
        if (std::none_of(modes.begin(), modes.end(), [&](const Mode& m) { return m.name == *mode; })) {
            return err(OpError("the theme has no " + quoted(*mode) +
                               " mode; give tokens values in it with set_tokens first"));
        }
    }
    // All ids are checked before the first attribute is written, so a missing node cannot leave
    // half the selection switched.
    for (NodeId id : ids) {
        if (!doc.contains(id)) return err(OpError::no_node(id));
    }
    std::vector<NodeId> subtrees;
    for (NodeId id : ids) {
        Attributes attributes = doc.get(id)->attributes;
        // The old entry is removed first, so a node never carries two modes; without a new mode,
        // the removal alone returns it to its ancestors' mode.
        std::erase_if(attributes, [](const auto& a) { return a.first == "data-theme"; });
        if (mode) attributes.emplace_back("data-theme", std::string(*mode));
        if (attributes != doc.get(id)->attributes) doc.node_mut(id)->attributes = std::move(attributes);
        // Nodes further down take their mode from this one, so their tokens may need other values
        // as well. Resolving waits until all attributes are set, so each node is resolved once in
        // its final mode.
        const std::vector<NodeId> below = doc.descendants(id);
        subtrees.insert(subtrees.end(), below.begin(), below.end());
    }
    doc.resolve_tokens(subtrees);
    return Unit{};
}

}  // namespace design_core::ops
