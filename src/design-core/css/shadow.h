#pragma once
// box-shadow: a list of shadows with every offset and radius in pixels and every colour resolved, so
// that painting never resolves units; printed in one fully spelled order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/css/value.h"

namespace design_core {

struct Shadow {
    std::optional<Color> color;  // absent: the element's current text colour ("currentcolor" or none given)
    float x = 0;                 // px
    float y = 0;                 // px
    float blur = 0;              // px, never negative
    float spread = 0;            // px, any sign
    bool inset = false;

    bool operator==(const Shadow&) const = default;
};

// The shadows in the order written; empty is "none".
struct Shadows {
    std::vector<Shadow> shadows;

    static CssResult<Shadows> parse_css(std::string_view text);
    // Each shadow as "inset" (when set), x, y, blur, spread (when not zero), colour (when present).
    std::string to_css() const;

    bool operator==(const Shadows&) const = default;
};

static_assert(CssValue<Shadows>);

}  // namespace design_core
