#pragma once
// Text boxes: a laid-out text placed on the canvas, with the geometry the canvas edits it by: where the
// caret stands before an offset, which offset a point hits and which rectangles a selection covers.
// Queries only look up caret stops and count characters; they never shape.

#include <cstddef>
#include <string>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/base/shared.h"
#include "design-core/text/leaf.h"
#include "design-core/text/paragraph.h"
#include "design-core/text/shaper.h"

namespace design_core {

// The canvas x of a caret stop and its distance from its line's own start.
struct LineX {
    float x = 0;
    float in_line = 0;

    bool operator==(const LineX&) const = default;
};

// Offsets are byte offsets into the prepared text at character boundaries; line and paragraph indices
// must be valid for the layout.
struct TextBox {
    Shared<std::string> text;
    Shared<TextStyle> style;
    Shared<TextLayout> layout;
    Shared<std::vector<InlineBox>> inline_boxes;
    float x = 0;  // the canvas position of the top-left corner of the text block
    float y = 0;
    float width = 0;  // the width in which lines are aligned

    // The letter spacing before a paragraph offset in a plain layout (a rich one holds it in its stops).
    float spacing_before(std::size_t paragraph, std::size_t offset) const;
    // The caret stop before `offset` on line `line`.
    LineX line_x_of(std::size_t line, std::size_t offset) const;
    // The canvas y from which line `line` is painted: its line box's top on a whole canvas pixel, as
    // Chromium paints glyphs, decorations and inline boxes at every device scale. Line boxes themselves
    // never move.
    float painted_top(std::size_t line) const;
    // The canvas y of line `line`'s glyphs' baseline in a picture of `device_scale` device pixels per
    // canvas pixel: below `painted_top`, where the fonts put it at that scale.
    float painted_baseline(std::size_t line, float device_scale) const;
    // The caret offset nearest to a canvas point; 0 without lines.
    std::size_t index_at(float x, float y) const;
    // The rectangles covering [start, end), one per line that takes part, in canvas coordinates.
    std::vector<Rect> selection_rects(std::size_t start, std::size_t end) const;
};

}  // namespace design_core
