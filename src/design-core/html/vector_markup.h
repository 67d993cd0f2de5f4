#pragma once
// The inner markup of an svg as the design keeps and writes it: read the way the import finds the end
// of an svg element (tags whole, quoted values whole, comments and CDATA sections skipped), and written
// again with every element it opens closed, stray end tags and unfinished tags dropped, and unfinished
// comments and CDATA sections closed. Such markup ends where it is written to end, so that no svg
// takes the rest of a page into itself when the page is read back.

#include <string>
#include <string_view>

namespace design_core::html {

// The markup, trimmed of white space, in that form; a text it gives comes back unchanged.
std::string vector_markup(std::string_view markup);

}  // namespace design_core::html
