/*
 * Writes a single node as HTML, bare or able to stand outside its document. A node cut from its
 * tree loses what its ancestors passed down, so the standalone forms collect the inherited
 * declarations its own style lacks and give them to `write_node` as extra style for the root.
 */
#include "design-core/html/standalone.h"

#include "design-core/ops/style.h"

namespace design_core::html {

namespace {

// The inherited declarations the node's own style does not set.
Style missing_inherited(const Document& doc, NodeId id) {
    Style extra;
    const Node* node = doc.get(id);
    if (!node) return extra;
    for (const auto& [property, value] : ops::inherited_style(doc, id).declarations()) {
        // The node's own value wins; only properties it leaves unset are filled in.
        if (!node->style.get(property)) extra.set(property, value);
    }
    return extra;
}

}  // namespace

std::string node_to_html(const Document& doc, NodeId id, HtmlFlags flags) {
    std::string out;
    write_node(doc, id, flags, 0, nullptr, {}, out);
    return out;
}

std::string node_to_html_standalone(const Document& doc, NodeId id, HtmlFlags flags, const Style* root_extra) {
    std::string out;
    Style extra = missing_inherited(doc, id);
    if (root_extra) extra.merge(*root_extra);
    write_node(doc, id, flags, 0, &extra, {}, out);
    return out;
}

std::string fragment_to_html(const Document& doc, NodeId id, std::string_view font_family, std::string_view title) {
    const Node* node = doc.get(id);
    // An unknown node, or one without a parent, goes to the document writer instead.
    if (!node || !node->parent) return document_to_html(doc, {id}, font_family, title, false);
    std::string body;
    const Style extra = missing_inherited(doc, id);
    write_node(doc, id, HtmlFlags{true, false, false}, 1, &extra, {}, body);
    return page_html(doc, font_family, title, "<body>\n", body);
}

}  // namespace design_core::html
