#pragma once
// Drag-selecting text in the in-place text edit: a press inside the edited text puts the caret and
// starts it; every move extends the selection from its fixed end to the pointer.

#include "design-core/base/geometry.h"

namespace olvik::canvas {

struct GestureContext;

struct TextSelect {
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
};

}  // namespace olvik::canvas
