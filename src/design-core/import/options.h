#pragma once
// The options of a select (HTML Standard §4.10.7 to §4.10.10) as one canonical markup text: its option
// and optgroup elements in document order, each with only its value, label, selected and disabled
// attributes, every option's text trimmed, every element closed. A select layer keeps that text so that
// it is written with all its options, however the page spelled them.

#include <string>
#include <string_view>

#include "design-core/import/dom.h"

namespace design_core::import {

// The attribute of a select layer that holds its options' markup; the writer writes the options in its
// place.
inline constexpr std::string_view OPTIONS_ATTRIBUTE = "data-options";

// The options below `select`, as markup; empty when it has none.
std::string options_markup(const Dom& dom, NodeIndex select);

// The options that `markup` holds, read and written again in the canonical form: a text this gives
// comes back unchanged, and whatever else the markup holds is left out.
std::string options_markup(std::string_view markup);

}  // namespace design_core::import
