#pragma once
// The grid properties of the fixture reader: grid-template-*, grid-auto-*, grid-auto-flow and the
// grid-placement properties, in the subset the engine carries (no names, no calc() in tracks).

#include <string>

#include "box-layout/style.h"

namespace oracle {

// Applies `name: value` if it is a grid property; returns false for any other property. A bad value sets
// `error`.
bool apply_grid_property(box_layout::BoxStyle& style, const std::string& name, const std::string& value,
                         std::string& error);

}  // namespace oracle
