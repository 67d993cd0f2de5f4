#pragma once
// Single nodes written out of their context: as a fragment, as a fragment carrying the inherited text
// properties its ancestors gave it, and as a whole page around one nested node.

#include <string>
#include <string_view>

#include "design-core/document/document.h"
#include "design-core/html/writer.h"

namespace design_core::html {

// The node and its subtree; empty for a node the document does not hold.
std::string node_to_html(const Document& doc, NodeId id, HtmlFlags flags);

// The same with the inherited text properties the node lacks added to its style, so that it looks the
// same without its ancestors.
// `root_extra` is merged over the node's own style after them.
std::string node_to_html_standalone(const Document& doc, NodeId id, HtmlFlags flags, const Style* root_extra = nullptr);

// A whole page holding the node: the stored form of that one root for a canvas root, else the node
// with its inherited text properties inside a plain body.
std::string fragment_to_html(const Document& doc, NodeId id, std::string_view font_family, std::string_view title);

}  // namespace design_core::html
