#include "app/canvas/gestures/drop.h"

#include <algorithm>
#include <cmath>

#include "design-core/compute/layout_style.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"

namespace olvik::canvas {

using design_core::Display;
using design_core::Document;
using design_core::FlexDirection;
using design_core::Longhand;
using design_core::Node;
using design_core::NodeId;
using design_core::Point;

namespace {

bool listed(std::span<const MoveItem> items, NodeId id) {
    return std::any_of(items.begin(), items.end(), [&](const MoveItem& m) { return m.node == id; });
}

// The insets a layer placed by its new parent's flow or by the canvas no longer keeps.
void clear_insets(design_core::Style& style) {
    for (const char* name : {"position", "top", "right", "bottom", "left"}) style.remove(name);
}

}  // namespace

std::optional<bool> pointer_past(const Editor& e, NodeId parent, NodeId child, Point pointer) {
    if (!e.layout) return std::nullopt;
    const design_core::Computed* parent_style = e.layout->computed(parent);
    if (!parent_style) return std::nullopt;
    const design_core::Computed* child_style = e.layout->computed(child);
    if (child_style && child_style->out_of_flow) return std::nullopt;
    const design_core::LayoutBox* box = e.layout->get(child);
    if (!box) return std::nullopt;
    const design_core::Rect r = box->rect;
    // A grid fills rows: below a child's row is past it, above is not, beside it its middle decides.
    if (parent_style->display == Display::Grid || parent_style->display == Display::InlineGrid) {
        if (pointer.y > r.y + r.h) return true;
        if (pointer.y < r.y) return false;
        return pointer.x > r.x + r.w * 0.5f;
    }
    // Reversed flows are compared as their forward ones.
    const FlexDirection direction = parent_style->flex_direction;
    if (direction == FlexDirection::Row || direction == FlexDirection::RowReverse)
        return pointer.x > r.x + r.w * 0.5f;
    return pointer.y > r.y + r.h * 0.5f;
}

Point inset_origin(const Editor& e, NodeId parent) {
    if (!e.layout) return Point{};
    const NodeId block = design_core::ops::containing_block(e.document, e.layout->results(), parent);
    const design_core::LayoutBox* box = e.layout->get(block);
    return box ? Point{box->rect.x + box->border[3], box->rect.y + box->border[0]} : Point{};
}

void drop_items(Editor& e, const DropTarget& target, std::span<const MoveItem> items, Point pointer,
                Point delta) {
    Editor::Update update(e);
    Document& doc = e.document;
    // NOTE: the boxes are those of the last move's layout, so that every layer lands where it was shown.
    e.ensure_layout();
    if (!e.layout) return;
    const design_core::LayoutEngine& layout = *e.layout;
    // Placement mode, and the flow child the first layer goes after.
    enum class Mode { Canvas, Flow, Absolute } mode = Mode::Absolute;
    std::optional<NodeId> anchor;
    if (!target.container) {
        mode = Mode::Canvas;
    } else if (const design_core::Computed* c = layout.computed(*target.container);
               c && design_core::is_flex_or_grid(c->display)) {
        mode = Mode::Flow;
        for (NodeId child : doc.children(*target.container)) {
            if (!listed(items, child) && pointer_past(e, *target.container, child, pointer) == true)
                anchor = child;
        }
    }
    const auto round_whole = [](float v) { return std::round(v); };
    // Each layer in order.
    for (const MoveItem& item : items) {
        // Artboards stay where the drag left them; unlaid layers are left alone.
        if (is_artboard(doc, item.node)) continue;
        const design_core::LayoutBox* box = layout.get(item.node);
        if (!box) continue;
        // A flow layer's box still shows its place in the flow, not the pointer.
        Point at{box->rect.x, box->rect.y};
        if (item.placement == Placement::InFlow)
            at = Point{at.x + round_whole(delta.x), at.y + round_whole(delta.y)};
        const float width = box->rect.w;
        // Baking the inherited text is undone when the document refuses the move, so that a refused
        // layer keeps everything it had.
        const design_core::Style before = doc.get(item.node)->style;
        auto refused = [&] { doc.node_mut(item.node)->style = before; };
        // Onto the canvas.
        if (mode == Mode::Canvas) {
            design_core::ops::bake_inherited(doc, item.node);
            if (!doc.move_node(item.node, std::nullopt, std::nullopt, at)) {
                refused();
                continue;
            }
            design_core::Style& style = doc.node_mut(item.node)->style;
            clear_insets(style);
            if (design_core::ops::is_container(*doc.get(item.node)) && !style.width())
                design_core::ops::put_px(style, Longhand::Width, round_whole(width));
            continue;
        }
        // Into the target.
        const NodeId parent = *target.container;
        const bool leaves_its_root = doc.root_of(item.node) != doc.root_of(parent);
        if (leaves_its_root) design_core::ops::bake_inherited(doc, item.node);
        if (mode == Mode::Flow) {
            std::size_t index = 0;
            if (anchor) {
                if (const std::optional<std::size_t> at_anchor = doc.index_in_parent(*anchor))
                    index = *at_anchor + 1;
            }
            if (!doc.move_node(item.node, parent, index, {})) {
                if (leaves_its_root) refused();
                continue;
            }
            anchor = item.node;
            clear_insets(doc.node_mut(item.node)->style);
            continue;
        }
        // Absolutely, at the dropped place from the containing block's padding box.
        const Point origin = inset_origin(e, parent);
        if (!doc.move_node(item.node, parent, std::nullopt, {})) {
            if (leaves_its_root) refused();
            continue;
        }
        design_core::Style& style = doc.node_mut(item.node)->style;
        design_core::ops::put_absolute(style);
        design_core::ops::put_px(style, Longhand::Left, round_whole(at.x - origin.x));
        design_core::ops::put_px(style, Longhand::Top, round_whole(at.y - origin.y));
        style.remove("right");
        style.remove("bottom");
    }
    e.changed();
}

}  // namespace olvik::canvas
