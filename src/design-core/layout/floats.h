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

// The corrections of the platform styles that the float pass derives from the placed floats and applies
// before the next layout pass. FIXME: the float pass is not built yet; its fix is always empty.
struct FloatFix {
    bool empty() const { return true; }
    bool operator==(const FloatFix&) const = default;
};

}  // namespace design_core
