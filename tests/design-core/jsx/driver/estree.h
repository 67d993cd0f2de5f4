#pragma once
// The syntax tree written as ESTree JSON (the node kinds and field names of the ESTree specification), for
// comparison with other parsers.

#include <string>

#include "design-core/jsx/syntax.h"

namespace jsx_driver {

std::string estree_json(const design_core::jsx::Node& program);

}  // namespace jsx_driver
