#pragma once
// The in-place edit of one text node: the node and the text as the edit holds it.
//
// FIXME: the caret, the selection and the offset map come with in-place text editing.

#include <string>

#include "design-core/document/node.h"

namespace olvik::canvas {

struct TextEdit {
    design_core::NodeId node;
    std::string text;
};

}  // namespace olvik::canvas
