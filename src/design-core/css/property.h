#pragma once
// Property names in their stored form, the one table from a shorthand to its longhands, and the folding
// of four side values into their shortest text. Every part of the style code goes through these.

#include <string>
#include <string_view>
#include <vector>

namespace design_core {

// The stored form of a property name: trimmed; custom properties ("--x") kept exactly as written;
// otherwise camel case and underscores become hyphens ('fontSize' → 'font-size', 'msTransform' →
// '-ms-transform'). Never fails.
std::string normalize_property_name(std::string_view name);

// The longhands of a shorthand, in their fixed order; empty for every other name, longhands included.
std::vector<std::string> shorthand_longhands(std::string_view name);

// Four side (or corner) values in side order top, right, bottom, left, written in their shortest form.
std::string compress_four(std::string_view top, std::string_view right, std::string_view bottom,
                          std::string_view left);

}  // namespace design_core
