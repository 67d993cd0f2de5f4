#pragma once
// The HTML import with the fixed options of pasted, inserted and stored HTML: no linked sheet is
// loaded, the viewport is 1440 by 900 at twice the pixel density in a light scheme, and no whole page
// is assumed.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/document/parsed_node.h"
#include "design-core/import/import.h"
#include "design-core/style/theme.h"

namespace design_core::html {

// The import's top-level nodes.
std::vector<ParsedNode> parse_html(std::string_view html);

// The top-level nodes and the theme the text declares.
std::pair<std::vector<ParsedNode>, Theme> parse_html_with_theme(std::string_view html);
// As `parse_html_with_theme`, with the rest of what the import found (the root's font size among it):
// for a text that becomes a document of its own.
import::Imported parse_html_document(std::string_view html);

// As `parse_html_with_theme` for HTML inserted into a design with the theme `theme`: the design's
// tokens are in force for the text's var() references, author-declared inline blocks stay inline, and
// the text's top-level nodes are made for the container they go into (`import::Insertion`). When
// `left_out` is given, a sentence is added to it for each thing of the text the design does not take:
// what would run script, and each linked sheet (never loaded here).
std::pair<std::vector<ParsedNode>, Theme> parse_html_in(std::string_view html, const Theme& theme,
                                                        import::Insertion into = import::Insertion::Flow,
                                                        std::vector<std::string>* left_out = nullptr);

// One sentence for each kind of thing the import left out because it would run script in a browser,
// in the order met ("Left out `onclick` on <button>: it would run script.").
std::vector<std::string> script_left_out(const import::Imported& imported);

// Whether the text is the design's own stored form (or a copy of its layers), by what only its writer
// writes: the "<!--olvik-->" marker first (after white space), or the base style element (a `style`
// start tag with a `data-base` attribute, as the reader knows it, in any spelling). Such text
// reads back with `parse_html_with_theme`; any other page is a page to import.
bool is_stored_form(std::string_view html);

}  // namespace design_core::html
