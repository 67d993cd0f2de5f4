#include "app/canvas/gestures/resize.h"

#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/gesture.h"
#include "design-core/ops/geometry.h"
#include "design-core/vector/vector_node.h"

namespace olvik::canvas {

using design_core::Dim;
using design_core::Document;
using design_core::Longhand;
using design_core::Node;
using design_core::NodeId;
using design_core::Point;
using design_core::Rect;

namespace {

// A declared length when it is a plain pixel length.
std::optional<float> px_of(const Dim* length) {
    if (!length || !length->is(Dim::Kind::Px)) return std::nullopt;
    return length->number();
}

// The edges a handle drags.
struct Edges {
    bool left = false, right = false, top = false, bottom = false;
};

Edges edges_of(SizeHandle handle) {
    switch (handle) {
        case SizeHandle::Top:
            return {false, false, true, false};
        case SizeHandle::Bottom:
            return {false, false, false, true};
        case SizeHandle::Right:
            return {false, true, false, false};
        case SizeHandle::Left:
            return {true, false, false, false};
        case SizeHandle::TopRight:
            return {false, true, true, false};
        case SizeHandle::TopLeft:
            return {true, false, true, false};
        case SizeHandle::BottomRight:
            return {false, true, false, true};
        case SizeHandle::BottomLeft:
            return {true, false, false, true};
    }
    return {};
}

bool is_top_or_bottom(SizeHandle h) {
    return h == SizeHandle::Top || h == SizeHandle::Bottom;
}
bool is_left_or_right(SizeHandle h) {
    return h == SizeHandle::Left || h == SizeHandle::Right;
}

bool is_top_level_here(const Document& doc, NodeId id) {
    const std::vector<NodeId>& roots = doc.roots();
    return std::find(roots.begin(), roots.end(), id) != roots.end();
}

}  // namespace

ResizeStep resize_step(const Resize& resize, Point p, bool shift, bool control, const SnapSet* snap,
                       float zoom) {
    const Rect b = resize.bounds;
    const Edges edges = edges_of(resize.handle);
    // The raw rectangle: the pointer's movement, unrounded, applied to the dragged edges.
    const float dx = p.x - resize.start.x, dy = p.y - resize.start.y;
    float x = b.x, y = b.y, w = b.w, h = b.h;
    if (edges.top) y = b.y + dy, h = b.h - dy;
    if (edges.bottom) h = b.h + dy;
    if (edges.right) w = b.w + dx;
    if (edges.left) x = b.x + dx, w = b.w - dx;
    // Shift keeps the aspect; the edges opposite the dragged ones stay.
    if (shift && b.w > 0 && b.h > 0) {
        const float ratio = b.w / b.h;
        if (is_top_or_bottom(resize.handle)) {
            w = h * ratio;
        } else {
            h = w / ratio;
        }
        if (edges.top) y = b.y + b.h - h;
        if (edges.left) x = b.x + b.w - w;
    }
    // The dragged edges snap, the one along x first; never with the aspect kept.
    if (!shift && !control && snap) {
        if (edges.left) {
            const float d = snap->snap_edge(x, true, zoom);
            x += d, w -= d;
        } else if (edges.right) {
            w += snap->snap_edge(x + w, true, zoom);
        }
        if (edges.top) {
            const float d = snap->snap_edge(y, false, zoom);
            y += d, h -= d;
        } else if (edges.bottom) {
            h += snap->snap_edge(y + h, false, zoom);
        }
    }
    // Whole units, at least 1: an edge pulled past the opposite one never mirrors the rectangle.
    ResizeStep step;
    step.rect =
        Rect{std::round(x), std::round(y), std::max(std::round(w), 1.0f), std::max(std::round(h), 1.0f)};
    // Guides on the rectangle's start and end lines only, also while snapping is off.
    if (snap) {
        const Rect& r = step.rect;
        for (const Guide& g : snap->guides(r)) {
            const float start = g.vertical ? r.x : r.y;
            const float end = g.vertical ? r.x + r.w : r.y + r.h;
            if (std::abs(g.position - start) < 0.5f || std::abs(g.position - end) < 0.5f)
                step.guides.push_back(g);
        }
    }
    // An axis is written when its edges move, and both with the aspect kept.
    step.set_width = !is_top_or_bottom(resize.handle) || shift;
    step.set_height = !is_left_or_right(resize.handle) || shift;
    return step;
}

void drag_resize(Editor& e, bool first, const Resize& resize, const ResizeStep& step) {
    Editor::Update update(e);
    Document& doc = e.document;
    // The undo step of the whole resize.
    if (first) doc.checkpoint();
    // Scale factors from the press bounds.
    const Rect b = resize.bounds, r = step.rect;
    const float sx = b.w > 0 ? r.w / b.w : 1;
    const float sy = b.h > 0 ? r.h / b.h : 1;
    // Each layer from its box at the press.
    for (std::size_t i = 0; i < resize.items.size(); ++i) {
        const auto& [id, box] = resize.items[i];
        const Node* node = doc.get(id);
        if (!node) continue;
        const float nx = (box.x - b.x) * sx + r.x;
        const float ny = (box.y - b.y) * sy + r.y;
        const float nw = std::max(std::round(box.w * sx), 1.0f);
        const float nh = std::max(std::round(box.h * sy), 1.0f);
        (void)design_core::ops::resize(doc, id, step.set_width ? std::optional(nw) : std::nullopt,
                                       step.set_height ? std::optional(nh) : std::nullopt);
        node = doc.get(id);
        if (node->parent) {
            // Absolute children keep their pixel insets' distance; insets of other kinds are left alone,
            // and the layout places children in a flow.
            if (!design_core::ops::is_out_of_flow(node->style)) continue;
            const auto& [left, top] = resize.offsets[i];
            design_core::Style& style = doc.node_mut(id)->style;
            if (left) design_core::ops::put_px(style, Longhand::Left, *left + std::round(nx - box.x));
            if (top) design_core::ops::put_px(style, Longhand::Top, *top + std::round(ny - box.y));
        } else if (is_top_level_here(doc, id)) {
            const Point at{std::round(nx), std::round(ny)};
            if (doc.root_position(id) != at) doc.set_root_position(id, at);
        }
    }
    e.changed();
}

// ---- The view's resize ----

Resize Resize::begin(const Editor& e, SizeHandle handle, Point at) {
    Resize resize;
    resize.handle = handle;
    resize.start = at;
    resize.bounds = e.selection_bounds().value_or(Rect{});
    for (NodeId id : e.selection) {
        const design_core::LayoutBox* box = e.layout ? e.layout->get(id) : nullptr;
        const design_core::Node* node = e.document.get(id);
        if (!box || !node) continue;
        resize.items.emplace_back(id, box->rect);
        resize.offsets.emplace_back(px_of(node->style.left()), px_of(node->style.top()));
    }
    return resize;
}

void Resize::move(const GestureContext& cx, Point, Point at) {
    Editor& e = cx.editor;
    if (!dragging && within_click(e.camera, start, at)) return;
    Resize* resize = this;
    // The first step builds the snap targets; the checkpoint follows in the write.
    const bool first = !resize->dragging;
    if (first) {
        resize->dragging = true;
        std::vector<NodeId> ids;
        for (const auto& [id, box] : resize->items) ids.push_back(id);
        cx.snap = SnapSet(e, ids);
    }
    const ResizeStep step = resize_step(*resize, at, cx.modifiers.shift, cx.modifiers.control,
                                        cx.snap ? &*cx.snap : nullptr, e.camera.zoom);
    cx.guides = step.guides;
    cx.last_resize = step;
    const Resize pressed = *resize;
    drag_resize(e, first, pressed, step);
    if (first) {
        if (Resize* still = cx.still<Resize>()) still->history = HistoryMark::of(e.document);
    }
}

void Resize::end(const GestureContext& cx) const {
    if (!dragging) return;
    Editor& e = cx.editor;
    Editor::Update update(e);
    // Vector layers draw their paths at their new size, keeping stroke widths.
    bool baked = false;
    for (const auto& [id, box] : items) {
        if (!design_core::vector_node::is_vector(e.document, id)) continue;
        design_core::vector_node::bake_size(e.document, id);
        baked = true;
    }
    if (baked) e.changed();
    close_drag_step(e, history);
}

}  // namespace olvik::canvas
