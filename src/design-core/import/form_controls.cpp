#include "design-core/import/convert.h"

namespace design_core::import {

// Form controls are not drawn yet: they convert as ordinary elements.
std::optional<ParsedContent> Converter::form_control(NodeIndex, const Resolved&, Style&) { return std::nullopt; }

}  // namespace design_core::import
