#pragma once
// Library components rendered as the static HTML they show in their initial, closed state: links, images,
// slots, animated elements, icons, named components and Radix primitives. `Interp::render_native_into` is
// defined with these.

#include <string>
#include <string_view>

namespace design_core::jsx {

// The file name an icon set uses for an icon's component name: ArrowRightIcon gives arrow-right,
// ArrowUp01 arrow-up-01, LucideBuilding2 building-2.
std::string icon_file_name(std::string_view name);

}  // namespace design_core::jsx
