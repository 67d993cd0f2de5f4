#pragma once
// Writing parts of a design back as HTML for the oracles: text and attribute escaping, and a text with
// its rich-text spans as nested inline elements.

#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/node.h"

namespace design_core::testing {

// `&`, `<` and `>` escaped, and `"` too in an attribute value.
std::string escape_html(std::string_view s, bool attribute);

// The text with its spans as inline elements carrying their styles (spans nest; overlapping ones are
// left to the browser).
std::string rich_text_html(const std::string& text, std::vector<Span> spans);

}  // namespace design_core::testing
