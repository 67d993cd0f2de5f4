#pragma once
// React export: one layer as a TSX function component whose elements carry Tailwind CSS classes, and
// the theme.css sheet it imports (the design tokens as a Tailwind v4 theme, the modes, the base sheet).

#include <string>
#include <string_view>

#include "design-core/document/document.h"

namespace design_core::react {

struct ReactExport {
    std::string name;  // the component name
    std::string tsx;   // the component's source
    std::string css;   // theme.css
};

// The layer `id` and its subtree without hidden nodes; a missing node gives the component "Design"
// with an empty body. `font_family` is the base font family of the page.
ReactExport layer_to_react(const Document& doc, NodeId id, std::string_view font_family);

// A component name made of a layer name: its Unicode alphanumeric runs, each with its first character
// upper-cased by the full mapping, joined; "Design" in front when empty or starting with a digit.
std::string component_name(std::string_view layer_name);

// A JSX conversion of HTML as the HTML writer writes it: tags as elements, styles as class names,
// attributes as props, texts as JSX text or string expressions. Never fails.
std::string html_to_jsx(std::string_view html);

// A text as a JSX attribute value: between double quotes, or as a braced JSON string when it holds a
// character a JSX string cannot carry as written (reverse solidus, braces, line feed, quote, "&").
std::string jsx_string(std::string_view text);

// The theme.css of the document.
std::string theme_css(const Document& doc, std::string_view font_family);

}  // namespace design_core::react
