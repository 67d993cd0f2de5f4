#pragma once
// The placed box of one node in canvas coordinates: what the renderer, the canvas,
// the inspector, the agent tools and the edit operations read of a layout. `LayoutEngine::place`
// (engine.h, defined in place.cpp) makes these records from the platform's results.

#include <array>
#include <optional>
#include <variant>

#include "design-core/base/geometry.h"
#include "design-core/color/color.h"
#include "design-core/layout/hit_test.h"
#include "design-core/style/effects.h"
#include "design-core/text/text_box.h"

namespace design_core {

enum class BulletShape : std::uint8_t { Disc = 0, Circle = 1, Square = 2 };

// A list item's marker: a counter or quoted text, or a bullet drawn as a shape.
struct ListMarker {
    struct Bullet {
        Rect rect;
        Color color;
        BulletShape shape = BulletShape::Disc;
    };
    std::variant<TextBox, Bullet> value;

    const TextBox* text() const { return std::get_if<TextBox>(&value); }
    const Bullet* bullet() const { return std::get_if<Bullet>(&value); }
};

// Per-side values run top, right, bottom, left; per-corner values top-left, top-right, bottom-right,
// bottom-left.
struct LayoutBox {
    std::optional<ListMarker> marker;
    Rect rect;  // the border box
    std::array<float, 4> padding{};
    std::array<float, 4> border{};
    std::array<float, 4> margin{};
    std::array<float, 4> radii{};  // used radii after the overlap scaling
    std::optional<TextBox> text;
    Rect bounds;  // the painted area of the box and its descendants
    std::optional<std::array<float, 8>> elliptical_radii;  // (rx, ry) per corner, for % radii of non-squares
    std::optional<Rect> clip;
    std::optional<RoundClip> round_clip;
    std::optional<Affine> transform;

    // The padding box: the border box less the border widths, clamped at 0.
    Rect padding_box() const;
};

}  // namespace design_core
