#pragma once
// Records of the mirroring of the document into the platform tree that the text leaf reads.

#include <cstddef>
#include <cstdint>

#include "box-layout/tree.h"

namespace design_core {

// How an inline object sits on its text's baseline (css-inline-3 §4.2 vertical-align).
enum class ObjectAlign : std::uint8_t {
    Baseline = 0,  // its baseline on the line's baseline
    Shift = 1,     // lowered by the value
    Middle = 2,    // its middle half the value (the text's x-height) above the baseline
    Top = 3,       // its top the value (the text's ascent) above the baseline
    Bottom = 4,    // its bottom the value (the text's descent) below the baseline
};

// One inline object of a text leaf: the object's segment in the leaf, its platform node and its
// vertical alignment.
struct InlineObject {
    std::size_t segment = 0;
    box_layout::NodeId node;
    ObjectAlign align = ObjectAlign::Baseline;
    float value = 0;

    bool operator==(const InlineObject&) const = default;
};

}  // namespace design_core
