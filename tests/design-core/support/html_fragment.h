#pragma once
// A reader of HTML fragments written the way the stored HTML form writes a design, into `ParsedNode`s,
// for tests, oracles and benchmarks until the HTML import can read them:
//
// - elements carry their style in a `style` attribute, their layer name in `data-name`;
// - an element whose content is text (no element children, or text with inline elements around parts
//   of it and no line feed between tags) is a text node; its inline and inline-block elements become
//   rich-text spans;
// - in any other element, a run of text (with its inline elements) between element children is a bare
//   text node (empty tag); an element marked `data-inline` inside such a run is an inline object: it
//   stands in the text as U+FFFC and follows the text node as its sibling;
// - `img` is image content (its `src`), `svg` vector content (its inner markup), `br` a line feed.
//
// Character references &amp; &lt; &gt; &quot; &#39; &apos; &nbsp; and numeric ones are decoded.
// Nesting deeper than MAX_FRAGMENT_DEPTH, an unmatched end tag or an unclosed tag is an error.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"
#include "design-core/document/parsed_node.h"

namespace design_core::testing {

inline constexpr std::size_t MAX_FRAGMENT_DEPTH = 2048;

Result<std::vector<ParsedNode>, std::string> read_html_fragment(std::string_view html);

}  // namespace design_core::testing
