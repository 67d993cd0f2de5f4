#pragma once
// The "Flex child" and "Grid child" sections: how the first selected node, in flow under a flex or grid
// container, takes part in its parent's layout (its own alignment, order, growth and grid lines).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/editor/editor.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::sections {

enum class Item : std::uint8_t { Flex, Grid };

// Which of the two sections the first selected node has; none when it is missing, a canvas root, out
// of flow, or its parent lays it out otherwise (or has no computed style yet).
std::optional<Item> item_of(const Editor& editor);

// The alignment option a declared `align-self` or `justify-self` shows: `auto`, `flex-start`,
// `center`, `flex-end`, `stretch` or `baseline`.
std::string_view alignment_option(const std::optional<std::string>& declared);

// Appends the section of that kind, shown while the first selected node is such a child.
Section* render_item(Inspector& inspector, Item item);

}  // namespace olvik::inspector::sections
