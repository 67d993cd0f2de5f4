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
// Each gesture is an object in its own file (pan, marquee, move, resize, create, path_points and
// text/text_select); this file starts them at the press and routes the moves and the release to the one
// running.

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

#include <QGuiApplication>
#include <QStyleHints>

#include "app/canvas/canvas_view.h"
#include "app/canvas/picking.h"
#include "app/canvas/text/text_editing.h"
#include "design-core/vector/vector_node.h"

namespace olvik::canvas {

namespace {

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

}  // namespace

void GestureContext::changed() const {
    view.request_frame();
}

GestureContext CanvasView::gesture_context() {
    return GestureContext{*this, *editor_, modifiers_, gesture_, snap_, guides_, last_resize_, pen_,
                          vector_edit_, drag_counter_};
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

bool CanvasView::end_released_gesture(const QMouseEvent& event) {
    if (std::holds_alternative<Idle>(gesture_)) return false;
    const bool pressed_again = event.type() != QEvent::MouseMove && event.button() == gesture_button_;
    if (!pressed_again && event.buttons().testFlag(gesture_button_)) return false;
    mouse_up(event);
    return true;
}

void CanvasView::mouse_down(const QMouseEvent& event, int click_count) {
    // A gesture still running lost its release: it ends before this press starts another.
    end_released_gesture(event);
    gesture_button_ = event.button();
    // A press focuses the canvas; the point and modifiers are read.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const Point p = view_point(event, bounds_);
    modifiers_ = Modifiers::of(event.modifiers());
    const bool left = event.button() == Qt::LeftButton;
    // An open text edit takes a left press first; one it does not take ends it.
    if (text_edit() && left) {
        if (text_mouse_down(click_count, modifiers_.shift, canvas_point(editor_->camera, p))) return;
        end_text_edit();
    }
    // So does an open vector edit, unless the space bar pans.
    if (vector_edit_ && left && !space_held_) {
        if (vector_press(gesture_context(), canvas_point(editor_->camera, p), click_count)) return;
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
            pen_press(gesture_context(), frame_at(*editor_, at), at);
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
        gesture_ = Resize::begin(e, *handle, at);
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
            if (text_edit()) text_editing_->select_word_at_caret();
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
        pen_->follow(at, modifiers_.shift);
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
    std::optional<Move> move = Move::begin(*editor_, click_select, duplicate, at);
    if (!move) return;
    gesture_ = std::move(*move);
    changed();
}

void CanvasView::mouse_move(const QMouseEvent& event) {
    modifiers_ = Modifiers::of(event.modifiers());
    const Point p = view_point(event, bounds_);
    const Point at = canvas_point(editor_->camera, p);
    // Without its button held the gesture lost its release and ends; the move is a hover.
    if (std::holds_alternative<Idle>(gesture_) || end_released_gesture(event)) {
        update_hover(p, at);
        return;
    }
    const GestureContext cx = gesture_context();
    std::visit(
        [&](auto& running) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(running)>, Idle>) running.move(cx, p, at);
        },
        gesture_);
}

void CanvasView::mouse_up(const QMouseEvent&) {
    const Gesture ended = std::exchange(gesture_, Idle{});
    guides_.clear();
    snap_.reset();
    last_resize_.reset();
    const GestureContext cx = gesture_context();
    std::visit(
        [&](const auto& taken) {
            if constexpr (requires { taken.end(cx); }) taken.end(cx);
        },
        ended);
    changed();
}

}  // namespace olvik::canvas
