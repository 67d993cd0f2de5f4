/*
 * Walks a parsed fragment and builds a text leaf for each text node, with styles computed from
 * parent to child along the way. The checked shaper can be passed in for this: it asks whether the
 * font is available before each call, because the shaper it wraps would abort the program. A
 * caller should therefore look at its error once the walk is done.
 */
#include "fragment_text.h"

namespace design_core::testing {

bool CheckedFontShaper::usable(const TextStyle& style) {
    if (style.families().empty()) {
        // Only the first refusal is kept; later ones leave it unchanged.
        if (!error_) error_ = "a text has no font family";
        return false;
    }
    auto found = inner_.find(style.families()[0], style.font_weight, style.italic());
    if (!found) {
        if (!error_) error_ = found.error();
        return false;
    }
    return true;
}

Shared<ShapedParagraph> CheckedFontShaper::shape(std::string_view text, const TextStyle& style) {
    if (!usable(style)) {
        ShapedParagraph empty;
        // A single caret stop at the end of the text, at x 0, gives the refused text no width.
        empty.positions.push_back({text.size(), 0});
        return Shared<ShapedParagraph>::make(std::move(empty));
    }
    return inner_.shape(text, style);
}

FontMetrics CheckedFontShaper::metrics(const TextStyle& style) {
    if (!usable(style)) return {};
    return inner_.metrics(style);
}

namespace {

void walk(const std::vector<ParsedNode>& nodes, const ParentContext& parent, const std::string& path,
          TextShaper& shaper, const StyleEnv& env, std::vector<FragmentText>& out) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ParsedNode& n = nodes[i];
        const std::string here = path + "/" + std::to_string(i) + (n.tag.empty() ? std::string("#text") : n.tag);
        // The cast relies on NodeKind listing its values in the same order as the payload's
        // alternatives.
        const auto kind = static_cast<NodeKind>(n.content.payload.index());
        Computed computed = compute(StyledNode{n.tag, kind, n.style}, parent, env);
        if (const auto* text = std::get_if<ParsedContent::Text>(&n.content.payload)) {
            TextLeaf leaf = build_text_leaf(text->text, n.spans, computed, env, shaper);
            // The leaf is built from computed on the line above, so computed may be moved only
            // now. The stored node pointer refers into the caller's tree, which must outlive the
            // result.
            out.push_back({here, &n, std::move(computed), std::move(leaf)});
        } else if (const auto* kids = std::get_if<ParsedContent::Children>(&n.content.payload)) {
            walk(kids->nodes, ParentContext::of(computed), here, shaper, env, out);
        }
    }
}

}  // namespace

std::vector<FragmentText> fragment_texts(const std::vector<ParsedNode>& nodes, TextShaper& shaper,
                                         const StyleEnv& env) {
    const Inherited root = Inherited::initial("system-ui, sans-serif");
    std::vector<FragmentText> out;
    walk(nodes, ParentContext::root(root), "", shaper, env, out);
    return out;
}

}  // namespace design_core::testing
