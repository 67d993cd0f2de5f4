#pragma once
// The built-in stand-ins for the exports of npm packages that projects import (React, class-name utilities,
// routers, animation, icon sets, Google fonts, component libraries) and the members of the global
// namespace objects. `Interp::package_member` and `Interp::namespace_member` are defined with these.

#include <optional>
#include <string>
#include <string_view>

namespace design_core::jsx {

// The icon library id of an icon package ("lucide", "heroicons/24/outline", "react-icons", ...).
std::optional<std::string> icon_library(std::string_view package);

// The Radix primitive family of a per-primitive package: "@radix-ui/react-dropdown-menu" gives DropdownMenu
// (not the slot and icon packages).
std::optional<std::string> radix_family(std::string_view package);

// The built-in function name that an export of React stands for ("noop" for every unlisted one).
std::string_view react_member(std::string_view member);

}  // namespace design_core::jsx
