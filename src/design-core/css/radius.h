#pragma once
// A corner's radius (CSS Backgrounds 3 §5.1): one length for a round corner, or a horizontal and a
// vertical length for an elliptical one ("60px 24px").

#include <optional>
#include <string>
#include <string_view>

#include "design-core/css/length.h"
#include "design-core/css/value.h"

namespace design_core {

struct CornerRadius {
    Dim x;
    std::optional<Dim> y;  // the vertical radius where it was written apart from the horizontal one

    constexpr CornerRadius() = default;
    constexpr CornerRadius(Dim both) : x(both) {}  // NOLINT: implicit, a round corner is a length
    constexpr CornerRadius(Dim x, Dim y) : x(x), y(y) {}

    const Dim& vertical() const { return y ? *y : x; }
    // Two lengths that differ.
    bool elliptical() const { return y && !(*y == x); }

    // One or two lengths; a second equal to the first is dropped.
    static CssResult<CornerRadius> parse_css(std::string_view text);
    std::string to_css() const;

    friend bool operator==(const CornerRadius& a, const CornerRadius& b) {
        return a.x == b.x && a.vertical() == b.vertical();
    }
};

static_assert(CssValue<CornerRadius>);

}  // namespace design_core
