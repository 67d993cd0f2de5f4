// The pointer gestures of the canvas: a press with the middle button, with the space bar held or with
// the Hand tool pans the camera until the release. With the Move tool a press on a handle of the
// selection starts a resize, one on an artboard's name label selects the artboard, a click selects what
// `pick` gives (Shift adds or removes it), a press on empty canvas or on an artboard's own background
// starts a marquee, and a double-click selects one level deeper, opens the text it lands on, or opens
// the selected vector for editing. The right button selects what its menu acts on, and a move without a
// gesture keeps the hover on what a click would select. A move past the threshold drags the selection
// (move.cpp) and its release drops it (drop.cpp); a handle's drag resizes it (resize.cpp). The creation
// tools drag out a rectangle (the Line tool a line, in 45° steps with Shift) and make their node at the
// release; the pen places points.
//
// Creation (create.cpp), the pen (pen.cpp), the path's points (path_points.cpp) and text selection do
// their work in the view's methods in their own files; this file only starts, advances and ends them.

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <QGuiApplication>
#include <QStyleHints>

#include "app/canvas/canvas_view.h"
#include "app/canvas/navigation.h"
#include "app/canvas/picking.h"
#include "design-core/vector/vector_node.h"

namespace olvik::canvas {

namespace {

// A press that moves less than this many window pixels in both axes is a click.
constexpr float kDragThreshold = 3;

Point view_point(const QMouseEvent& event, Rect bounds) {
    return Point{float(event.position().x()) - bounds.x, float(event.position().y()) - bounds.y};
}

Point canvas_point(const Camera& camera, Point view) {
    return Point{(view.x - camera.pan_x) / camera.zoom, (view.y - camera.pan_y) / camera.zoom};
}

bool selected(const Editor& e, NodeId id) {
    return std::find(e.selection.begin(), e.selection.end(), id) != e.selection.end();
}

// With Shift the node is toggled in the selection; without, it is selected alone unless already selected.
void label_or_node_click(Editor& e, NodeId id, bool shift) {
    if (shift) {
        e.toggle_selected(id);
    } else if (!selected(e, id)) {
        e.select({id});
    }
}

// Has a canvas point moved less than the threshold from another, in window pixels, in both axes?
bool within_click(const Camera& camera, Point a, Point b) {
    return std::abs(a.x - b.x) * camera.zoom < kDragThreshold &&
           std::abs(a.y - b.y) * camera.zoom < kDragThreshold;
}

// A declared length when it is a plain pixel length.
std::optional<float> px_of(const design_core::Dim* length) {
    if (!length || !length->is(design_core::Dim::Kind::Px)) return std::nullopt;
    return length->number();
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

int CanvasView::count_click(const QMouseEvent& event, bool qt_double_click) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF at = event.position();
    const std::uint64_t stamp = event.timestamp();
    const bool follows = last_press_.count > 0 && event.button() == last_press_.button &&
                         stamp >= last_press_.at &&
                         stamp - last_press_.at <= std::uint64_t(hints->mouseDoubleClickInterval()) &&
                         std::abs(at.x() - last_press_.position.x()) <= hints->mouseDoubleClickDistance() &&
                         std::abs(at.y() - last_press_.position.y()) <= hints->mouseDoubleClickDistance();
    int count = follows ? last_press_.count + 1 : 1;
    // Qt's own count wins where it saw a double click.
    if (qt_double_click) count = std::max(count, 2);
    last_press_ = LastPress{stamp, at, event.button(), count};
    return count;
}

void CanvasView::mouse_down(const QMouseEvent& event, int click_count) {
    // A press focuses the canvas; the point and modifiers are read.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const Point p = view_point(event, bounds_);
    modifiers_ = Modifiers::of(event.modifiers());
    const bool left = event.button() == Qt::LeftButton;
    // An open text edit takes a left press first; one it does not take ends it.
    if (text_edit_ && left) {
        if (text_mouse_down(click_count, modifiers_.shift, canvas_point(editor_->camera, p))) return;
        end_text_edit();
    }
    // So does an open vector edit, unless the space bar pans.
    if (vector_edit_ && left && !space_held_) {
        if (vector_press(canvas_point(editor_->camera, p), click_count)) return;
    }
    const Point at = canvas_point(editor_->camera, p);
    // Panning replaces whatever gesture ran.
    if (event.button() == Qt::MiddleButton || space_held_ || editor_->tool == Tool::Hand) {
        gesture_ = Pan{p};
        changed();
        return;
    }
    if (event.button() == Qt::RightButton) {
        right_click_select(p, at);
        return;
    }
    if (!left) return;  // the navigation buttons
    // By tool.
    switch (editor_->tool) {
        case Tool::Frame:
        case Tool::Rectangle:
        case Tool::Ellipse:
        case Tool::Line:
        case Tool::Text:
            gesture_ = Create{editor_->tool, at, at, frame_at(*editor_, at)};
            changed();
            return;
        case Tool::Pen:
            pen_down(frame_at(*editor_, at), modifiers_.shift, at, editor_->camera.zoom);
            return;
        case Tool::Move:
            move_tool_down(p, at, click_count);
            return;
        case Tool::Hand:
            return;
    }
}

void CanvasView::move_tool_down(Point view, Point at, int click_count) {
    Editor& e = *editor_;
    const bool shift = modifiers_.shift;
    const bool deep = modifiers_.control || modifiers_.platform;
    const bool duplicate = modifiers_.alt;
    // A double-click on the one selected vector, or within 6 window pixels of its box, edits its points.
    if (click_count > 1 && e.selection.size() == 1 &&
        design_core::vector_node::is_vector(e.document, e.selection[0])) {
        if (const design_core::LayoutBox* box = e.layout ? e.layout->get(e.selection[0]) : nullptr) {
            const float slack = 6 / e.camera.zoom;
            const Rect r = box->rect;
            if (at.x >= r.x - slack && at.x <= r.x + r.w + slack && at.y >= r.y - slack &&
                at.y <= r.y + r.h + slack) {
                begin_vector_edit(e.selection[0]);
                return;
            }
        }
    }
    // A handle of the selection starts a resize of what is selected.
    if (const std::optional<SizeHandle> handle = handle_at(e, view)) {
        Resize resize;
        resize.handle = *handle;
        resize.start = at;
        resize.bounds = e.selection_bounds().value_or(Rect{});
        for (NodeId id : e.selection) {
            const design_core::LayoutBox* box = e.layout ? e.layout->get(id) : nullptr;
            const design_core::Node* node = e.document.get(id);
            if (!box || !node) continue;
            resize.items.emplace_back(id, box->rect);
            resize.offsets.emplace_back(px_of(node->style.left()), px_of(node->style.top()));
        }
        gesture_ = std::move(resize);
        return;
    }
    // An artboard's name label selects the artboard and moves it.
    if (const std::optional<NodeId> artboard = label_hit(e, view)) {
        label_or_node_click(e, *artboard, shift);
        begin_move(shift ? std::nullopt : artboard, duplicate, at);
        return;
    }
    const std::optional<NodeId> hit_node = hit(e, at);
    // A double-click selects one level deeper toward the node under the pointer; one that ends on a
    // single text node, or lands inside the one selected, opens that text.
    if (click_count > 1) {
        if (!hit_node) return;
        const auto single_text = [&e] {
            if (e.selection.size() != 1) return false;
            const design_core::Node* node = e.document.get(e.selection[0]);
            return node && node->kind() == design_core::NodeKind::Text;
        };
        bool edit = false;
        {
            Editor::Update update(e);
            if (single_text() &&
                (e.selection[0] == *hit_node || e.document.is_ancestor(e.selection[0], *hit_node))) {
                edit = true;
            } else {
                if (const std::optional<NodeId> deeper = drill(e, *hit_node)) {
                    e.select({*deeper});
                } else if (const std::optional<NodeId> picked = pick(e, *hit_node, deep)) {
                    e.select({*picked});
                }
                edit = single_text();
            }
        }
        if (edit) {
            start_text_edit(false);
            text_mouse_down(click_count, shift, at);
            if (text_edit_) select_word_at_caret();
        }
        return;
    }
    if (hit_node) {
        const std::optional<NodeId> picked = pick(e, *hit_node, deep);
        if (picked && selected(e, *picked)) {
            if (shift) {
                label_or_node_click(e, *picked, true);
                return;
            }
            // The release of a click selects the selected node's child under the pointer, or it alone.
            const std::optional<NodeId> deeper = drill(e, *hit_node);
            begin_move(deeper && !selected(e, *deeper) ? deeper : picked, duplicate, at);
            return;
        }
        if (picked) {
            label_or_node_click(e, *picked, shift);
            begin_move(std::nullopt, duplicate, at);
            return;
        }
        // The background of an artboard with children: a selected one is moved, else a marquee over its
        // children starts that selects the artboard when it ends as a click.
        const NodeId artboard = e.document.root_of(*hit_node);
        if (selected(e, artboard) && !shift) {
            begin_move(std::nullopt, duplicate, at);
            return;
        }
        gesture_ = Marquee{at, at, shift ? e.selection : std::vector<NodeId>{}, artboard, artboard};
        changed();
        return;
    }
    // Empty canvas.
    if (!shift) e.select({});
    gesture_ = Marquee{at, at, shift ? e.selection : std::vector<NodeId>{}, std::nullopt, std::nullopt};
    changed();
}

void CanvasView::right_click_select(Point view, Point at) {
    Editor& e = *editor_;
    // An artboard's label: the artboard, unless it is selected already.
    if (const std::optional<NodeId> artboard = label_hit(e, view)) {
        if (!selected(e, *artboard)) e.select({*artboard});
        return;
    }
    const std::optional<NodeId> hit_node = hit(e, at);
    if (!hit_node) {
        e.select({});
        return;
    }
    // Inside the selection it stays; elsewhere the click's pick is selected.
    if (selected(e, *hit_node)) return;
    for (NodeId above : e.document.ancestors(*hit_node)) {
        if (selected(e, above)) return;
    }
    const std::optional<NodeId> picked = pick(e, *hit_node, false);
    e.select(picked ? std::vector<NodeId>{*picked} : std::vector<NodeId>{});
}

void CanvasView::update_hover(Point view, Point at) {
    if (pen_) {
        pen_preview(at);
        changed();
        return;
    }
    Editor& e = *editor_;
    std::optional<NodeId> next;
    if (!handle_at(e, view)) {
        if (const std::optional<NodeId> artboard = label_hit(e, view)) {
            next = artboard;
        } else if (const std::optional<NodeId> hit_node = hit(e, at)) {
            next = pick(e, *hit_node, modifiers_.control || modifiers_.platform);
        }
    }
    hover_ = next;
    if (e.hovered == next) return;
    Editor::Update update(e);
    e.hovered = next;
    e.notify();
}

void CanvasView::begin_move(std::optional<NodeId> click_select, bool duplicate, Point at) {
    const Editor& e = *editor_;
    Move move;
    move.duplicate = duplicate;
    move.start = at;
    move.current = at;
    move.click_select = click_select;
    // Locked layers stay; with none left and nothing to select at the release there is no gesture.
    for (NodeId id : e.selection) {
        if (!e.is_locked(id)) move.items.push_back(MoveItem{id});
    }
    if (move.items.empty() && !click_select) return;
    gesture_ = std::move(move);
    changed();
}

void CanvasView::marquee_select(const Marquee& marquee) {
    Editor& e = *editor_;
    if (!e.layout) return;
    const Rect rect = marquee_rect(marquee);
    // The hits are distinct; only the base can hold them already.
    const std::unordered_set<NodeId> in_base(marquee.base.begin(), marquee.base.end());
    std::vector<NodeId> next = marquee.base;
    for (NodeId id : e.layout->nodes_in_rect(e.document, marquee.scope, rect)) {
        if (!in_base.contains(id)) next.push_back(id);
    }
    e.select(std::move(next));
}

void CanvasView::mouse_move(const QMouseEvent& event) {
    modifiers_ = Modifiers::of(event.modifiers());
    const Point p = view_point(event, bounds_);
    const Point at = canvas_point(editor_->camera, p);
    if (Pan* pan = std::get_if<Pan>(&gesture_)) {
        const Point delta{p.x - pan->last.x, p.y - pan->last.y};
        pan->last = p;
        const Camera camera = editor_->camera;
        update_camera(*editor_, Camera{camera.pan_x + delta.x, camera.pan_y + delta.y, camera.zoom});
    } else if (Marquee* marquee = std::get_if<Marquee>(&gesture_)) {
        marquee->current = at;
        marquee_select(*marquee);
        changed();
    } else if (Create* create = std::get_if<Create>(&gesture_)) {
        create->current =
            create->tool == Tool::Line && modifiers_.shift ? in_45_degree_steps(create->start, at) : at;
        changed();
    } else if (std::holds_alternative<PenHandle>(gesture_)) {
        drag_pen_handle(at);
        changed();
    } else if (std::holds_alternative<PathDrag>(gesture_)) {
        drag_path_point(at);
    } else if (std::holds_alternative<TextSelect>(gesture_)) {
        if (const std::optional<std::size_t> index = text_index_at(at)) select_text_to(*index);
        changed();
    } else if (Move* move = std::get_if<Move>(&gesture_)) {
        if (!move->dragging && within_click(editor_->camera, move->start, at)) return;
        move_step(at);
    } else if (Resize* resize = std::get_if<Resize>(&gesture_)) {
        if (!resize->dragging && within_click(editor_->camera, resize->start, at)) return;
        resize_step_to(at);
    } else if (std::holds_alternative<Idle>(gesture_)) {
        update_hover(p, at);
    }
}

void CanvasView::mouse_up(const QMouseEvent&) {
    const Gesture ended = std::exchange(gesture_, Idle{});
    guides_.clear();
    snap_.reset();
    last_resize_.reset();
    if (const Create* create = std::get_if<Create>(&ended)) end_create(*create);
    if (const Marquee* marquee = std::get_if<Marquee>(&ended)) {
        if (marquee->click_select && within_click(editor_->camera, marquee->start, marquee->current)) {
            editor_->select({*marquee->click_select});
        }
    } else if (const Move* move = std::get_if<Move>(&ended)) {
        if (move->dragging) {
            end_move(*move);
        } else if (move->click_select) {
            editor_->select({*move->click_select});
        }
    } else if (const Resize* resize = std::get_if<Resize>(&ended)) {
        if (resize->dragging) end_resize(*resize);
    }
    changed();
}

void CanvasView::end_create(const Create& c) {
    Editor& e = *editor_;
    if (c.tool == Tool::Line) {
        // A line shorter than the drag threshold on screen is a click: nothing is drawn.
        if (std::hypot(c.current.x - c.start.x, c.current.y - c.start.y) * e.camera.zoom >= kDragThreshold) {
            design_core::VectorPath line;
            line.points = {design_core::Anchor{std::nullopt, std::nullopt, c.start},
                           design_core::Anchor{std::nullopt, std::nullopt, c.current}};
            add_vector(line, c.parent, true);
        }
        e.set_tool(Tool::Move);
        return;
    }
    const std::optional<NodeId> made = create(c.tool, c.parent, creation_rect(c, e.camera.zoom), c.start);
    if (made && c.tool == Tool::Text) start_text_edit(true);
}

}  // namespace olvik::canvas
