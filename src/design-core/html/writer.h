#pragma once
// The stored HTML form of a design: one page with a fixed base sheet, the theme's custom properties and
// every canvas root with its subtree, design metadata in data- attributes (HTML Standard §13.3
// serialising, with the import's reading of the result in mind). `write_node` also serves the
// standalone writers (standalone.h).

#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/document.h"

namespace design_core::html {

struct HtmlFlags {
    bool pretty = false;       // one element per line, indented two spaces per level
    bool ids = false;          // a data-id on every element
    bool skip_hidden = false;  // hidden nodes left out, and no data-hidden
};

// The bare attribute of a frame whose children are all bare text runs: without it, reading the page back
// would make the frame a text element.
inline constexpr std::string_view FRAME_ATTRIBUTE = "data-frame";

// The bare attribute of an inline element that is a layer of its own (a span beside other layers):
// without it, reading the page back would join the element to the text around it as a span.
inline constexpr std::string_view LAYER_ATTRIBUTE = "data-layer";

// The base sheet every written page starts with (its rules minified, one after the other).
std::string_view base_sheet();

// The page of the design, or of `roots` (as if the document had one page) when given.
std::string document_to_html(const Document& doc, const std::vector<NodeId>& roots, std::string_view font_family,
                             std::string_view title, bool ids);

// Appends the HTML of node `id` and its subtree; `extra_style` is merged over the node's own style and
// `extra_attributes` follow its metadata attributes. A node the document does not hold appends nothing.
void write_node(const Document& doc, NodeId id, HtmlFlags flags, std::size_t depth, const Style* extra_style,
                const Attributes& extra_attributes, std::string& out);

// Text and attribute values escaped: & < > and U+00A0; for attributes the double quote too.
std::string escape_text(std::string_view text);
std::string escape_attr(std::string_view text);

// The text of `node` with its spans as inline elements.
std::string rich_text_html(std::string_view text, const Node& node, const Document& doc);
// One run of the node's text: escaped, and under a collapsing white-space also with double spaces as
// " &nbsp;" and line feeds as <br>.
std::string text_html(std::string_view run, const Node& node, const Document& doc);

// Whether a node of this style and tag is inline-level: its own display, else its tag's default.
bool inline_level_display(const Style& style, std::string_view tag);

// The inline objects of the text node `id`: the siblings after it that its U+FFFC characters
// stand for.
std::vector<NodeId> inline_objects(const Document& doc, NodeId id);

// The page around a body: the head with its title, sheets and theme, then `body_open`, the body text
// and the shader runtime the body text needs.
std::string page_html(const Document& doc, std::string_view font_family, std::string_view title,
                      std::string_view body_open, std::string_view body);

}  // namespace design_core::html
