// The creation tools' release: the rectangle dragged out (or clicked) becomes a frame, rectangle,
// ellipse or text, in one undo step. In a flex or grid container the layer joins the flow after the last
// child the press is past; in any other container it is placed absolutely from the containing block's
// padding box in whole pixels; on empty canvas it becomes a top-level layer, a frame an artboard named
// after the number of layers on the page. The tool is one-shot: the Move tool follows every creation.

#include "app/canvas/gestures/create.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/drop.h"
#include "app/canvas/gestures/gesture.h"
#include "app/canvas/gestures/pen.h"
#include "design-core/compute/layout_style.h"
#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"

namespace olvik::canvas {

namespace {

std::string px(float v) {
    return design_core::fmt_num(v) + "px";
}

}  // namespace

Point in_45_degree_steps(Point from, Point to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float distance = std::hypot(dx, dy);
    if (distance == 0) return to;
    constexpr double step = 3.14159265358979323846 / 4;
    const double angle = std::round(std::atan2(double(dy), double(dx)) / step) * step;
    return Point{from.x + float(distance * std::cos(angle)), from.y + float(distance * std::sin(angle))};
}

Rect creation_rect(const Create& c, float zoom) {
    Rect r{std::min(c.start.x, c.current.x), std::min(c.start.y, c.current.y),
           std::abs(c.current.x - c.start.x), std::abs(c.current.y - c.start.y)};
    if (r.w * zoom < kDragThreshold && r.h * zoom < kDragThreshold) {
        // A click: a text has no size of its own, a frame on empty canvas is a new artboard of a phone's
        // size, anything else a square.
        const float w = c.tool == Tool::Text ? 0 : c.tool == Tool::Frame && !c.parent ? 390 : 100;
        const float h = c.tool == Tool::Text ? 0 : c.tool == Tool::Frame && !c.parent ? 844 : 100;
        r = Rect{c.start.x, c.start.y, w, h};
    }
    // Whole pixels, at least one a side.
    return Rect{std::round(r.x), std::round(r.y), std::max(1.0f, std::round(r.w)),
                std::max(1.0f, std::round(r.h))};
}

void Create::move(const GestureContext& cx, Point, Point at) {
    current = tool == Tool::Line && cx.modifiers.shift ? in_45_degree_steps(start, at) : at;
    cx.changed();
}

void Create::end(const GestureContext& cx) const {
    Editor& e = cx.editor;
    if (tool == Tool::Line) {
        // A line shorter than the drag threshold on screen is a click: nothing is drawn.
        if (std::hypot(current.x - start.x, current.y - start.y) * e.camera.zoom >= kDragThreshold) {
            design_core::VectorPath line;
            line.points = {design_core::Anchor{std::nullopt, std::nullopt, start},
                           design_core::Anchor{std::nullopt, std::nullopt, current}};
            add_vector(cx, line, parent, true);
        }
        e.set_tool(Tool::Move);
        return;
    }
    const std::optional<NodeId> made = cx.view.create(tool, parent, creation_rect(*this, e.camera.zoom), start);
    if (made && tool == Tool::Text) cx.view.start_text_edit(true);
}

std::optional<NewLayer> new_layer(Tool tool, float width, float height, bool top_level, std::string_view family) {
    NewLayer layer{"div", {}, design_core::Content::children()};
    design_core::Style& s = layer.style;
    switch (tool) {
        case Tool::Frame:
            s.set("width", px(width));
            s.set("height", px(height));
            s.set("background-color", "#FFFFFF");
            if (top_level) {
                s.set("font-family", family);
                s.set("overflow", "hidden");
            }
            return layer;
        case Tool::Rectangle:
        case Tool::Ellipse:
            s.set("width", px(width));
            s.set("height", px(height));
            s.set("background-color", "#D9D9D9");
            if (tool == Tool::Ellipse) s.set("border-radius", "50%");
            return layer;
        case Tool::Text:
            layer.tag = "p";
            layer.content = design_core::Content::text("");
            s.set("font-size", "16px");
            s.set("line-height", "1.4");
            s.set("color", "#000000");
            if (top_level) s.set("font-family", family);
            return layer;
        case Tool::Move:
        case Tool::Hand:
        case Tool::Line:
        case Tool::Pen:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<NodeId> CanvasView::create(Tool tool, std::optional<NodeId> parent, Rect rect, Point press) {
    Editor& e = *editor_;
    design_core::Document& doc = e.document;
    std::optional<NewLayer> layer = new_layer(tool, rect.w, rect.h, !parent, e.default_family);
    if (!layer) return std::nullopt;
    Editor::Update update(e);
    // The whole creation is one undo step.
    doc.checkpoint();
    const NodeId id = doc.create(std::move(layer->tag), std::move(layer->style), std::move(layer->content));
    // Placement. A parent that refuses the layer leaves it detached, without a word.
    const design_core::Computed* computed = parent && e.layout ? e.layout->computed(*parent) : nullptr;
    if (parent && computed && design_core::is_flex_or_grid(computed->display)) {
        // A flow item after the last child the press is past, or first.
        std::size_t index = 0;
        const std::span<const NodeId> children = doc.children(*parent);
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (pointer_past(e, *parent, children[i], press) == true) index = i + 1;
        }
        doc.attach(id, *parent, index, {});
    } else if (parent) {
        const Point origin = inset_origin(e, *parent);
        if (doc.attach(id, *parent, std::nullopt, {})) {
            design_core::Style& style = doc.node_mut(id)->style;
            design_core::ops::put_absolute(style);
            design_core::ops::put_px(style, design_core::Longhand::Left, std::round(rect.x - origin.x));
            design_core::ops::put_px(style, design_core::Longhand::Top, std::round(rect.y - origin.y));
        }
    } else if (doc.attach(id, std::nullopt, std::nullopt, Point{rect.x, rect.y}) && tool == Tool::Frame) {
        doc.node_mut(id)->name = "Frame " + std::to_string(doc.roots().size());
    }
    e.changed();
    e.select({id});
    e.set_tool(Tool::Move);
    return id;
}

}  // namespace olvik::canvas
