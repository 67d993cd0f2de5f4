#pragma once
// The lucide icon set embedded at build time from npm lucide-static (of the version lucide-react has), so that
// a project's lucide icons draw the same offline.

#include <optional>
#include <string_view>

namespace design_core::jsx {

// The elements inside an icon's root, by its file name ("house", "circle-check"); the root is lucide's
// standard one (24 by 24, stroked with currentColor, width 2, round caps and joins).
std::optional<std::string_view> lucide_drawing(std::string_view name);
// The classes lucide-react gives the icon of that file name besides "lucide": its own name's, then each
// of its aliases' ("lucide-house lucide-home" for "house" and for its alias "home").
std::optional<std::string_view> lucide_classes(std::string_view name);
std::string_view lucide_version();

}  // namespace design_core::jsx
