#pragma once
// What a design never holds: markup that runs script when a browser opens a page written from it. Event
// handler attributes (any name starting with "on"), URLs of the "javascript" and "vbscript" schemes in the
// attributes that load or follow a URL, "srcdoc", `script` elements inside svg markup, and any source of
// an iframe, object or embed other than http(s). The import drops them from what it reads and the writers
// from what they write, so that a design file made elsewhere cannot carry them out either.

#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/node.h"

namespace design_core::html {

// The scheme of `url` as a browser finds it (WHATWG URL: leading and trailing C0 controls and spaces
// stripped, tabs and newlines removed, a letter then letters, digits, "+", "-" or "." before ":"), in
// lower case; empty when it has none.
std::string url_scheme(std::string_view url);

// Whether attribute `name` (as written) with `value` (entities already decoded) on element `tag` (lower
// case) would run script or load a page that could.
bool bears_script(std::string_view tag, std::string_view name, std::string_view value);

// Drops the script-bearing attributes of element `tag`; for each one dropped, "`{name}` on <{tag}>" goes
// to `dropped` when it is given.
void drop_script_attributes(std::string_view tag, Attributes& attributes, std::vector<std::string>* dropped = nullptr);

// Svg markup without its `script` elements and script-bearing attributes (values read with their entities
// decoded); every other byte is kept as it stands. What went goes to `dropped` as above ("<script> in
// <svg>" for a script element).
std::string script_free_markup(std::string_view markup, std::vector<std::string>* dropped = nullptr);

}  // namespace design_core::html
