#pragma once
// What the import knows of CSS properties without reading a page: initial values, inheritance, the
// values the design engine gives an element by itself, display keywords, replaced elements and the
// length test of shorthand grammars. Pure functions over constant tables; names are compared exactly
// (the callers pass them in lower case).

#include <optional>
#include <string>
#include <string_view>

namespace design_core::import {

// The CSS initial value as the import uses it (css-cascade-5 §7.1); "0px" for a property outside the
// table, which serves margins, paddings, insets, gaps and the like.
std::string_view initial_value(std::string_view property);

// Whether the property is inherited (css-cascade-5 §7.2): custom properties ("--" and longer) and a fixed
// list of 45.
bool inherits(std::string_view property);

// The value the design engine gives `property` on an element of `tag` when the node's style does not set
// it; "inherit" where the engine takes the parent's value. Nothing where the engine's value is the
// initial value (or, for an inherited property, the parent's). Reads the engine's user-agent styles.
std::optional<std::string> engine_baseline(std::string_view tag, std::string_view property);

// The display keyword of an element from its declared `display` (absent when it declares none). A
// declared "initial" is "inline"; any other declared value but "inherit" is returned ASCII lower-cased.
// Otherwise "inline" under `page_import` (the browser's user-agent sheet then took part in the cascade),
// else the engine's display for the tag ("flow-root" and "contents" count as "block").
std::string display_of(std::string_view tag, std::optional<std::string_view> declared, bool page_import);

// The same, reading "display" from an element's resolved declarations (any map from name to text).
template <typename Values>
    requires requires(const Values& v) { v.find("display") != v.end(); }
std::string display_of(std::string_view tag, const Values& values, bool page_import) {
    auto it = values.find("display");
    return display_of(tag, it == values.end() ? std::nullopt : std::optional<std::string_view>(it->second),
                      page_import);
}

// The 15 tags that inline formatting keeps as atomic boxes.
bool is_replaced(std::string_view tag);

// Whether one value token of a shorthand reads as a length: "0", "thin", "medium", "thick", a math
// function, or a number after any signs. The unit is not examined ("5foo" counts).
bool is_length_like(std::string_view token);

}  // namespace design_core::import
