#pragma once
// Records of the flow around floats that the text leaf reads (css2 §9.5).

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

}  // namespace design_core
