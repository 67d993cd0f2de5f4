#pragma once
// Records of the child layout over the box-layout platform that the text leaf reads.

namespace design_core {

// The measured size of one inline object, in CSS px.
struct ObjectMetrics {
    float lead = 0;   // left margin plus the object's border-box width
    float trail = 0;  // the object's right margin
    float above = 0;  // from the top of the top margin down to the object's baseline
    float below = 0;  // from the baseline down to the bottom of the bottom margin

    bool operator==(const ObjectMetrics&) const = default;
};

}  // namespace design_core
