#pragma once
// Text painting: the glyphs of a laid-out text box line by line (letter spacing, span colours and
// baseline shifts, gradient-filled text, emoji), the ellipses the layout added, sharp text shadows,
// the backgrounds and borders of inline boxes and the decoration lines (css-text-decor-3 §2). Text too
// small to read at the current zoom is shown as flat bars.

#include <optional>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/color/color.h"
#include "design-core/text/leaf.h"
#include "design-core/text/shaper.h"
#include "design-core/text/text_box.h"
#include "images/gradient.h"

namespace olvik::paint {

// A gradient the glyphs take their colours from, and the document rectangle it covers.
struct TextFill {
    images::GradientSampler sampler;
    design_core::Rect rect;
};

// The box of one inline element on line `line` of a laid-out text; none when the line does not exist or
// the element has nothing on it.
std::optional<design_core::Rect> inline_fragment(const design_core::TextBox& text, std::size_t line,
                                                 const design_core::InlineBox& fragment);

// css-text-3 §7.1: how far line `line` moves right inside the text box's width.
float align_offset(const design_core::TextBox& text, const design_core::TextLine& line);

// A font size while the zoom changes: the nearest power of 1.06, so that glyph caches see few sizes.
float snapped_size(float size);

// The quads of one decoration line from x0 to x1 at `y` (document units): rectangles as (x, y, w, h,
// corner radius), or, for a wavy line, triangles as three points each.
struct DecorationShape {
    struct Bar {
        design_core::Rect rect;
        float radius = 0;
    };
    std::vector<Bar> bars;
    std::vector<design_core::Point> triangles;
};
// `visible` limits dotted and dashed lines to the part that can be seen; a double line's second line lies
// `double_offset` below the first (above it where negative).
DecorationShape decoration_shape(design_core::DecorationStyle style, float x0, float x1, float y, float thickness,
                                 float double_offset, float visible_left, float visible_right);

// Where the decoration lines of a font size lie, as Chromium places them: tops from the baseline (positive
// down) and the thickness, all in whole pixels. `ascent` is the font's ascent as the line lays it out.
struct DecorationPlacement {
    float thickness = 1;
    float underline = 0;
    float overline = 0;
    float line_through = 0;
    // From the first line of a double line to its second: below for an underline and a line-through,
    // above for an overline.
    float underline_double = 0;
    float overline_double = 0;
    float line_through_double = 0;

    bool operator==(const DecorationPlacement&) const = default;
};
// `thickness` and `underline_offset` are the style's lengths, none for auto.
DecorationPlacement decoration_placement(float font_size, float ascent, std::optional<float> thickness,
                                         std::optional<float> underline_offset);

}  // namespace olvik::paint
