#pragma once
// The Tailwind class list of one element's style attribute: each declaration's classes in source order,
// border declarations left out for a borderless element, per-side classes folded into axis and
// all-side classes, and a matching row and column gap folded into one gap.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace design_core::react {

// Utility prefixes of one side group: top, right, bottom, left, all sides, vertical, horizontal. The
// axis prefixes are empty for a group without them (corner radii).
using SideGroup = std::array<std::string_view, 7>;

// Fold the first class of each side of `group` into the fewest classes that say the same; the list is
// left as it is when a side has no class or the rests do not fold.
void merge_sides(std::vector<std::string>& classes, const SideGroup& group);

std::vector<std::string> classes_for(std::string_view declarations);

}  // namespace design_core::react
