/*
 * Works on built nodes and their styles in three independent steps. One copies inherited values
 * from a parent's resolved set into a style that lacks them. Another walks down the first or last
 * children to find the margin that reaches a parent's edge, giving up with no value as soon as a
 * style leaves the answer open. The third clears reset-style zero boxes in place over a whole
 * subtree. The small helpers turn lengths into pixels or pick the top or bottom side, so that the
 * margin walk is written once for both edges.
 */
#include "design-core/import/adjust.h"

#include <algorithm>
#include <cmath>

#include "design-core/compute/ua_style.h"
#include "design-core/css/value.h"
#include "design-core/import/cascade.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

void inherit_onto(Style& style, const Resolved& parent) {
    for (const auto& [property, value] : parent.props) {
        if (property.starts_with("--") || !inherits(property)) continue;
        // A value the style already has wins, and skipping here also keeps the parent's token link
        // off that value.
        if (style.get(property)) continue;
        style.set(property, value);
        if (auto link = parent.links.find(property); link != parent.links.end()) style.link(property, link->second);
    }
}

namespace {

// Pixels of a length in the kinds the import decides on: px, %, em, rem.
std::optional<float> pixels(const Dim& d, float em, float rem, bool percent_of_em) {
    // With em 16, 1.5em gives 24. A percentage counts only for a font size, where 150% also gives
    // 24; elsewhere it depends on a containing block width not known here, so there is no answer.
    switch (d.kind()) {
        case Dim::Kind::Px: return d.number();
        case Dim::Kind::Em: return d.number() * em;
        case Dim::Kind::Rem: return d.number() * rem;
        case Dim::Kind::Pct:
            if (percent_of_em) return d.number() / 100 * em;
            return std::nullopt;
        default: return std::nullopt;
    }
}

// An unset length counts as 0.
std::optional<float> pixels_or_zero(const Dim* d, float em, float rem) {
    // Null means unset and gives 0, while a length that is set but cannot be converted gives no
    // value; callers must keep the two apart.
    return d ? pixels(*d, em, rem, false) : std::optional<float>(0);
}

const Dim* margin_on(const Style& s, Edge e) { return e == Edge::Top ? s.margin_top() : s.margin_bottom(); }
const Dim* padding_on(const Style& s, Edge e) { return e == Edge::Top ? s.padding_top() : s.padding_bottom(); }
const Dim* border_width_on(const Style& s, Edge e) {
    return e == Edge::Top ? s.border_top_width() : s.border_bottom_width();
}
const BorderStyle* border_style_on(const Style& s, Edge e) {
    return e == Edge::Top ? s.border_top_style() : s.border_bottom_style();
}

// A null pointer is not zero: an unset side fails the test. So does a zero in another unit, such
// as 0em.
bool is_zero_px_or_pct(const Dim* d) {
    return d && (d->is(Dim::Kind::Px) || d->is(Dim::Kind::Pct)) && d->number() == 0;
}

}  // namespace

// CSS 2.1 §8.3.1: a box's margin collapses through its parent's edge unless the parent has a border or
// padding there, establishes a new formatting context, or the box is out of flow.
std::optional<float> collapsing_margin(std::span<const ParsedNode> siblings, Edge edge, float font_size,
                                       float root_font_size) {
    if (siblings.empty()) return std::nullopt;
    const ParsedNode& node = edge == Edge::Top ? siblings.front() : siblings.back();
    const Style& style = node.style;

    // Its own font size.
    float own_size = font_size;
    if (const Dim* size = style.font_size()) {
        // Em and percent in a font size refer to the parent's size, `font_size`; every later
        // length of this node uses `own_size` instead.
        auto px = pixels(*size, font_size, root_font_size, true);
        if (!px) return std::nullopt;
        own_size = *px;
    }
    // Out of flow.
    if (const Position* p = style.position(); p && (*p == Position::Absolute || *p == Position::Fixed))
        return std::nullopt;
    for (const auto& [property, value] : style.extras) {
        if (property != "float") continue;
        if (ascii_lower(trim_ws(value)) != "none") return std::nullopt;
        break;
    }
    // Its display.
    const Display* display = style.display() ? style.display() : ua_style(node.tag).display();
    if (!display) return 0.0f;
    switch (display->value) {
        case Display::Inline:
        case Display::InlineBlock:
        case Display::InlineFlex:
        case Display::InlineGrid: return 0.0f;
        // Neither value generates a box, so this node's margins cannot settle the edge.
        case Display::Contents:
        case Display::None: return std::nullopt;
        default: break;
    }
    // Its margin on that edge.
    float margin = 0;
    if (const Dim* m = margin_on(style, edge)) {
        if (m->is(Dim::Kind::Pct)) return std::nullopt;
        auto px = pixels(*m, own_size, root_font_size, false);
        // Negative margins do not collapse by taking the larger one, which the final maximum
        // relies on, so they are left undecided.
        if (!px || *px < 0) return std::nullopt;
        margin = *px;
    }
    // A border there blocks.
    bool blocked = false;
    if (const BorderStyle* bs = border_style_on(style, edge); bs && *bs != BorderStyle::None) {
        auto width = pixels_or_zero(border_width_on(style, edge), own_size, root_font_size);
        if (!width) return std::nullopt;
        blocked = *width != 0;
    }
    // So does clipping overflow.
    for (const Overflow* o : {style.overflow_x(), style.overflow_y()}) {
        if (o && *o != Overflow::Visible) blocked = true;
    }
    // A new formatting context keeps its children's margins.
    if (*display == Display::Flex || *display == Display::Grid || *display == Display::FlowRoot) return margin;
    // So does padding, or a block from 6 or 7.
    auto padding = pixels_or_zero(padding_on(style, edge), own_size, root_font_size);
    if (!padding) return std::nullopt;
    if (*padding != 0 || blocked) return margin;
    // Content other than children, a fixed height, or no children.
    const auto* children = std::get_if<ParsedContent::Children>(&node.content.payload);
    const bool sized = style.height() || style.min_height();
    if (!children) return margin;
    // A set height separates the last child's bottom margin from the box's own bottom edge; the
    // top edge is unaffected.
    if (edge == Edge::Bottom && sized) return margin;
    // An empty box without a height lets its own top and bottom margins meet, which one edge alone
    // cannot decide.
    if (children->nodes.empty()) return sized ? std::optional<float>(margin) : std::nullopt;
    // Through to its own first or last child.
    auto inner = collapsing_margin(children->nodes, edge, own_size, root_font_size);
    if (!inner) return std::nullopt;
    if (std::isnan(*inner)) return margin;
    // Collapsed margins take the larger, not the sum: a 16px margin around a first child with 24px
    // gives 24.
    return std::max(margin, *inner);
}

void strip_preflight_tree(ParsedNode& node) {
    Style& s = node.style;
    if (const BoxSizing* b = s.box_sizing(); b && *b == BoxSizing::BorderBox) s.clear(Longhand::BoxSizing);

    const auto strip_four = [&](Longhand top, Longhand right, Longhand bottom, Longhand left) {
        const Longhand sides[] = {top, right, bottom, left};
        // All four sides are checked before any is cleared, so a margin of 0 0 8px 0 stays whole
        // rather than losing its three zeros.
        if (!s.has(top)) return;
        for (Longhand l : sides) {
            // A value that is not a length leaves `d` null, which keeps the group.
            const auto* d = s.value(l) ? std::get_if<Dim>(s.value(l)) : nullptr;
            if (!is_zero_px_or_pct(d)) return;
        }
        for (Longhand l : sides) s.clear(l);
    };
    strip_four(Longhand::MarginTop, Longhand::MarginRight, Longhand::MarginBottom, Longhand::MarginLeft);
    strip_four(Longhand::PaddingTop, Longhand::PaddingRight, Longhand::PaddingBottom, Longhand::PaddingLeft);

    if (s.has(Longhand::BorderTopWidth)) {
        const Longhand widths[] = {Longhand::BorderTopWidth, Longhand::BorderRightWidth,
                                   Longhand::BorderBottomWidth, Longhand::BorderLeftWidth};
        const Longhand styles[] = {Longhand::BorderTopStyle, Longhand::BorderRightStyle,
                                   Longhand::BorderBottomStyle, Longhand::BorderLeftStyle};
        const Longhand colors[] = {Longhand::BorderTopColor, Longhand::BorderRightColor,
                                   Longhand::BorderBottomColor, Longhand::BorderLeftColor};
        bool plain = true;
        for (Longhand l : widths) {
            const auto* d = s.value(l) ? std::get_if<Dim>(s.value(l)) : nullptr;
            plain = plain && is_zero_px_or_pct(d);
        }
        for (Longhand l : styles) {
            const auto* b = s.value(l) ? std::get_if<BorderStyle>(s.value(l)) : nullptr;
            // An unset style passes, but one such as dashed keeps the whole border group even at
            // zero width.
            plain = plain && (!s.has(l) || (b && *b == BorderStyle::Solid));
        }
        // One declared colour is enough to keep the widths and styles too.
        for (Longhand l : colors) plain = plain && !s.has(l);
        if (plain) {
            for (Longhand l : widths) s.clear(l);
            for (Longhand l : styles) s.clear(l);
        }
    }
    if (auto* children = std::get_if<ParsedContent::Children>(&node.content.payload)) {
        for (ParsedNode& child : children->nodes) strip_preflight_tree(child);
    }
}

}  // namespace design_core::import
