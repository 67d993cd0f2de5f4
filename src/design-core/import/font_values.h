#pragma once
// The values of an element that its children and later stages need in computed form: the current
// colour (css-color-4 §14.1 `currentcolor`), the numeric font weight (css-fonts-4 §2.2, relative
// weights), the absolute font-size keywords (css-fonts-4 §2.5) and the rescaling of keyword-derived
// sizes when the family becomes, or stops being, the generic monospace family.

#include <cstdint>
#include <string>

#include "design-core/import/custom_properties.h"

namespace design_core::import {

struct Inherit;

struct FontValues {
    std::string color;
    std::uint16_t weight = 400;
    bool keyword_size = false;
    bool monospace = false;
};

// Settles colour, font weight, font size and family in the resolved values `props` of an element whose
// parent hands down `parent`; monospace rescaling happens only in whole-page imports.
FontValues font_values(PropertyValues& props, const Inherit& parent, bool page_import);

}  // namespace design_core::import
