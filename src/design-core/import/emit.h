#pragma once
// Node styles from resolved values: `emit` writes an element's resolved values into a node `Style` in
// the style's longhand order, leaving out what a design node has no place for and, in whole-page
// imports, what the design engine would give the node anyway; `emit_linked` also keeps the links to
// design tokens whose values came through unchanged; `normalized` is the value text two values are
// compared by.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design-core/import/custom_properties.h"
#include "design-core/style/style.h"

namespace design_core::import {

struct Resolved;

// The value as a `Style` holding only that property prints it; trimmed and ASCII-lower-cased when the
// style keeps nothing for it.
std::string normalized(std::string_view property, std::string_view value);

// Whether two values of `property` are equal by `normalized` (equal texts without normalising).
bool equal_values(std::string_view property, std::string_view a, std::string_view b);

// A new style for an element of `tag` (lower case) with the resolved `values`.
Style emit(std::string_view tag, const PropertyValues& values, bool page_import);

// The style's extras in the order `emit` gives them (by longhand order for a longhand's unparsed value,
// else by name): a style the import adds to after emitting reads back from its written form as itself.
void order_extras(Style& style);

// `emit` of the resolution's values, with its token links kept where the written text is the resolved
// value.
Style emit_linked(std::string_view tag, const Resolved& resolved, bool page_import);

// `emit_linked` worked out once per tag and resolution for one import: the elements of a page that
// resolve to the same values (the cards of a list, the rows of a table) share one emitted style. Keeps
// at most `limit` distinct resolutions, emitting the rest directly.
class EmitMemo {
  public:
    static constexpr std::size_t limit = 1024;

    Style emit_linked(std::string_view tag, const Resolved& resolved, bool page_import);

  private:
    struct Entry {
        std::string tag;
        bool page_import = false;
        PropertyValues props;
        PropertyValues links;
        Style style;
    };
    std::unordered_map<std::uint64_t, std::vector<Entry>> entries_;  // by a hash of the whole key
    std::size_t count_ = 0;
};

}  // namespace design_core::import
