#pragma once
// The Tailwind CSS v4 classes of one CSS declaration: a keyword utility, a utility prefix with a value
// class, one of the multi-class shorthands, or the arbitrary-property class.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace design_core::react {

// The named utility of a fixed keyword value (display "none" → "hidden"); nothing for other pairs.
std::optional<std::string> keyword(std::string_view property, std::string_view value);

// The classes of one declaration, `value` trimmed by the caller. Empty only for a `border` without pieces.
std::vector<std::string> class_for(std::string_view property, std::string_view value);

}  // namespace design_core::react
