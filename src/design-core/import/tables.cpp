#include "design-core/import/convert.h"

namespace design_core::import {

// Tables are not laid out as grids yet: they convert as ordinary elements.
std::optional<ParsedNode> Converter::table(NodeIndex, const Resolved&) { return std::nullopt; }

}  // namespace design_core::import
