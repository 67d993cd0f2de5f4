/*
 * Turns a leaf's shaped text into a box placed on the canvas. `place_text` asks the leaf for the
 * layout at the content width, swaps in a shortened copy where a single line overflows, fills the
 * box and hands it to `position_text`, which works out the offsets from the free space and the
 * node's display. `inline_object_position` reads a box that is already placed, so it has to run
 * after them.
 */
#include "design-core/layout/text_place.h"

#include <algorithm>
#include <cmath>

namespace design_core {

float align_share(Align v, float free) {
    switch (v.value) {
        case Align::End:
        case Align::FlexEnd:
        case Align::Right:
        case Align::SelfEnd:
            return free;
        case Align::Center:
        case Align::SpaceAround:
        case Align::SpaceEvenly:
            return free * 0.5f;
        // Normal and stretch end up here with no offset; `position_text` tests for them itself
        // where they mean filling the width.
        default:
            return 0;
    }
}

TextBox place_text(TextLeaf& leaf, const Computed& computed, Rect rect, const std::array<float, 4>& border,
                   const std::array<float, 4>& padding, TextShaper& shaper) {
    // Content width.
    const float cw = std::max(0.0f, std::max(0.0f, rect.w - border[3] - border[1]) - padding[3] - padding[1]);
    // The layout for the content width.
    Shared<TextLayout> layout = leaf.layout(WidthKey(cw), shaper);
    // Ellipsis of single-line overflow.
    const TextStyle& style = leaf.style ? *leaf.style : computed.text;
    const bool single_line = style.white_space == WhiteSpace::NoWrap || style.white_space == WhiteSpace::Pre;
    if (single_line && style.text_extras().ellipsis) {
        // Half a pixel of overflow is tolerated: at a content width of 100, a line ending at 100.4
        // stays whole and one ending at 100.6 is cut.
        auto over = [cw](const TextLine& l) { return l.x + l.width > cw + 0.5f; };
        if (std::any_of(layout->lines.begin(), layout->lines.end(), over)) {
            // The layout is held through a shared handle, so the ellipsis goes into a copy and
            // other holders keep the full lines.
            TextLayout copy = *layout;
            const std::string_view text = leaf.text ? std::string_view(*leaf.text) : std::string_view();
            for (std::size_t i = 0; i < copy.lines.size(); ++i) {
                if (!over(copy.lines[i])) continue;
                // The room left shrinks by the line's own start: a line at x 20 in a width of 100
                // gets 80.
                add_ellipsis(copy, text, i, style, shaper, cw - copy.lines[i].x);
            }
            layout = Shared<TextLayout>::make(std::move(copy));
        }
    }
    // The text box.
    TextBox box;
    box.text = leaf.text ? leaf.text : Shared<std::string>::make();
    box.style = leaf.style ? leaf.style : Shared<TextStyle>::make(computed.text);
    box.layout = std::move(layout);
    box.inline_boxes = leaf.inline_boxes ? leaf.inline_boxes : Shared<std::vector<InlineBox>>::make();
    // This reads `box.layout` without a null check, so the layout has to be stored first.
    position_text(box, computed, rect, border, padding);
    return box;
}

void position_text(TextBox& box, const Computed& computed, Rect rect, const std::array<float, 4>& border,
                   const std::array<float, 4>& padding) {
    const float cw = std::max(0.0f, std::max(0.0f, rect.w - border[3] - border[1]) - padding[3] - padding[1]);
    const float ch = std::max(0.0f, std::max(0.0f, rect.h - border[0] - border[2]) - padding[0] - padding[2]);
    const TextLayout& layout = *box.layout;
    // Free space.
    const float lw = std::isnan(layout.width) ? cw : layout.width;
    // A layout width that is not a number counts as the full content width, leaving no free space.
    // Overflowing text also gets none, so it starts at the content edge even when centred. With
    // 200 px of content and 120 px of text, 80 are free and centring moves the block by 40.
    const float fx = std::max(0.0f, cw - lw);
    const float fy = std::max(0.0f, ch - layout.height);
    // Offsets and width by display.
    float dx = 0;
    float dy = 0;
    float width = cw;
    const Display d = computed.display;
    auto normal_or_stretch = [](Align a) { return a == Align::Normal || a == Align::Stretch; };
    if (d == Display::Flex || d == Display::InlineFlex) {
        const bool row = computed.flex_direction == FlexDirection::Row ||
                         computed.flex_direction == FlexDirection::RowReverse;
        // In a row the main axis is horizontal, so `justify_content` moves the block in x and
        // `align_items` in y; a column swaps the two.
        if (row) {
            dx = align_share(computed.justify_content, fx);
            dy = align_share(computed.align_items, fy);
            width = layout.width;
        } else {
            // A filling block keeps the whole content width and no offset; otherwise the box
            // shrinks to the text and the offset does the aligning.
            const bool fill = normal_or_stretch(computed.align_items);
            dx = fill ? 0 : align_share(computed.align_items, fx);
            dy = align_share(computed.justify_content, fy);
            width = fill ? cw : layout.width;
        }
    } else if (d == Display::Grid || d == Display::InlineGrid) {
        const bool fill = normal_or_stretch(computed.justify_content);
        dx = fill ? 0 : align_share(computed.justify_content, fx);
        dy = align_share(computed.align_items, fy);
        width = fill ? cw : layout.width;
    } else {
        // Here the block keeps the full content width and only moves vertically.
        dy = computed.align_content == Align::Normal && computed.centre_content ? fy * 0.5f
                                                                                 : align_share(computed.align_content, fy);
    }
    // The position.
    box.x = rect.x + border[3] + padding[3] + dx;
    box.y = rect.y + border[0] + padding[0] + dy;
    box.width = width;
}

std::optional<Point> inline_object_position(const TextBox& owner, std::size_t k, float margin_left,
                                            float margin_top) {
    if (!owner.layout) return std::nullopt;
    const TextLayout& layout = *owner.layout;
    // The placeholder of the k-th object.
    const TextSegment* placeholder = nullptr;
    std::size_t seen = 0;
    for (const TextSegment& s : layout.segments) {
        if (!s.object) continue;
        // `seen` is compared before it grows, so k = 0 picks the first object segment.
        if (seen++ == k) {
            placeholder = &s;
            break;
        }
    }
    if (!placeholder) return std::nullopt;
    const std::size_t c = placeholder->start;
    // Its line.
    const std::vector<TextLine>& lines = layout.lines;
    if (lines.empty()) return std::nullopt;
    // The last line stands in when no line's range claims the offset.
    std::size_t line = lines.size() - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& l = lines[i];
        if (l.start > c) continue;
        if (i + 1 == lines.size()) {
            if (c <= l.end) {
                line = i;
                break;
            }
            continue;
        }
        if (c < l.end || (c == l.end && lines[i + 1].paragraph != l.paragraph)) {
            line = i;
            break;
        }
    }
    const TextLine& l = lines[line];
    // The position.
    const float x = owner.line_x_of(line, c).x + margin_left;
    // Goes down to the line's baseline, applies the shift, then up by the placeholder's `top`.
    // With y 100, line top 20, baseline 15, shift 0, placeholder top 12 and margin 2, the result
    // is 125.
    const float y = owner.y + l.top + l.baseline + placeholder->shift - placeholder->top + margin_top;
    return Point{x, y};
}

}  // namespace design_core
