#pragma once
// Floats and the flow around them (css2 §9.5): the records of placed floats, the corrections a layout
// pass derives from them for the next one, and the exclusion bands through which text flows around
// floats. The float placement of a container, the float pass and the application of a fix are members
// of `LayoutEngine` (engine.h), defined in floats.cpp.

#include <unordered_map>
#include <utility>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace design_core {

// A band of a text that a float narrows: its margin-box band relative to the top of the text, and how
// much width it takes from the text's left and right edges (one of the two is 0).
struct Exclusion {
    float top = 0;
    float bottom = 0;
    float left = 0;
    float right = 0;

    bool operator==(const Exclusion&) const = default;
};

// One float of a container as placed: its margin box in canvas coordinates and its side.
struct PlacedFloat {
    NodeId node;
    Rect margin_box;
    bool right = false;

    bool operator==(const PlacedFloat&) const = default;
};

// The corrections of the platform styles that the float pass derives from the placed floats and applies
// before the next layout pass.
struct FloatFix {
    std::unordered_map<NodeId, float> min_heights;   // the minimum height becomes this length
    std::unordered_map<NodeId, float> clearances;    // the top margin grows by this much
    std::unordered_map<NodeId, std::pair<float, float>> side_shifts;  // the left and right margins grow
    std::unordered_map<NodeId, std::vector<Exclusion>> exclusions;   // the exclusions of the text leaf
    std::unordered_map<NodeId, float> float_widths;  // the width becomes this length

    bool empty() const {
        return min_heights.empty() && clearances.empty() && side_shifts.empty() && exclusions.empty() &&
               float_widths.empty();
    }
    bool operator==(const FloatFix&) const = default;
};

}  // namespace design_core
