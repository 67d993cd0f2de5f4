// The canvas's layer, selection, arrangement, nudge, zoom and tool commands: what each action of the
// vocabulary does when the canvas has the focus, whether it came from a key, the menu bar or a context
// menu. Most run one editor operation and leave the repaint to the editor's events; Escape and Enter
// first walk out of (or into) the vector edit, the pen and the running gesture.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/kit/window_root.h"
#include "app/kit/window_side.h"
#include "design-core/components/edit.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/wrap.h"
#include "design-core/vector/vector_node.h"

namespace olvik::canvas {

namespace {

// The distance between a layer and its copy, in document pixels.
constexpr float kDuplicateOffset = 20;

bool holds_children(const design_core::Node& node) {
    const std::vector<NodeId>* children = node.content.child_ids();
    return children != nullptr && !children->empty();
}

}  // namespace

void CanvasView::undo() {
    editor_->undo();
}

void CanvasView::redo() {
    editor_->redo();
}

void CanvasView::delete_selection() {
    // While points are edited Delete acts on the points only: a path keeps at least two, and the node
    // itself is never deleted from here.
    if (vector_edit_) {
        delete_selected_point(gesture_context());
        return;
    }
    editor_->delete_selection();
}

void CanvasView::duplicate() {
    Editor& e = *editor_;
    Editor::Update update(e);
    if (e.selection.empty()) return;
    e.document.checkpoint();
    const std::vector<NodeId> copies =
        design_core::ops::duplicate(e.document, e.selection, kDuplicateOffset, kDuplicateOffset);
    // Copies of top-level layers go beside everything else rather than over their sources.
    if (e.layout) design_core::ops::place_in_free_space(e.document, e.layout->results(), copies);
    e.changed();
    e.select(copies);
}

void CanvasView::select_all() {
    editor_->select_all();
}

void CanvasView::select_none() {
    cancel_chain();
}

void CanvasView::select_parent() {
    editor_->select_parent();
}

void CanvasView::select_child() {
    enter_chain();
}

void CanvasView::wrap_in_frame() {
    Editor& e = *editor_;
    Editor::Update update(e);
    if (e.selection.empty() || !e.layout) return;
    e.document.checkpoint();
    auto frame = design_core::ops::wrap_in_frame(e.document, e.layout->results(), e.selection);
    // Layers that cannot go into one frame (not siblings) stay as they were, without a word.
    if (!frame) {
        e.document.revert_checkpoint();
        return;
    }
    e.changed();
    e.select({frame.value()});
}

void CanvasView::create_component() {
    Editor& e = *editor_;
    std::optional<std::string> failure;
    {
        Editor::Update update(e);
        if (e.selection.empty()) return;
        e.document.checkpoint();
        auto made = design_core::components::create_component(e.document, e.selection.front());
        if (!made) {
            e.document.revert_checkpoint();
            failure = made.error();
        } else if (!e.document.history_suspended() && e.document.unchanged_since_checkpoint()) {
            // A main already: nothing changed, and no step is left for it.
            e.document.discard_checkpoint();
        } else {
            e.changed();
        }
    }
    if (failure) notify_error(std::move(*failure));
}

void CanvasView::detach_instance() {
    editor_->edit_instances(true);
}

void CanvasView::reset_instance() {
    editor_->edit_instances(false);
}

void CanvasView::go_to_main_component() {
    editor_->select_main();
}

void CanvasView::ungroup() {
    Editor& e = *editor_;
    Editor::Update update(e);
    std::vector<NodeId> frames;
    for (NodeId id : e.selection) {
        const design_core::Node* node = e.document.get(id);
        if (node && holds_children(*node)) frames.push_back(id);
    }
    if (frames.empty() || !e.layout) return;
    e.document.checkpoint();
    std::vector<NodeId> released;
    for (NodeId frame : frames) {
        // A frame that cannot be removed is passed over; the others go in the same step.
        auto children = design_core::ops::ungroup(e.document, e.layout->results(), frame);
        if (children) released.insert(released.end(), children.value().begin(), children.value().end());
    }
    e.changed();
    e.select(std::move(released));
}

void CanvasView::reorder(std::uint8_t op) {
    editor_->reorder_selection(op);
}

void CanvasView::toggle_hidden() {
    editor_->toggle_hidden(editor_->selection);
}

void CanvasView::toggle_locked() {
    editor_->toggle_locked(editor_->selection);
}

void CanvasView::nudge(float dx, float dy) {
    editor_->nudge(dx, dy);
}

void CanvasView::zoom_to_fit() {
    editor_->zoom_to_fit(std::nullopt);
}

// With nothing selected the empty list fits all content, as Zoom to Fit does.
void CanvasView::zoom_to_selection() {
    editor_->zoom_to_fit(editor_->selection);
}

void CanvasView::choose_tool(Tool tool) {
    editor_->set_tool(tool);
}

// ---- Escape and Enter ----

void CanvasView::cancel_chain() {
    Editor& e = *editor_;
    // Out of the point edit; the selection stays.
    if (vector_edit_) {
        vector_edit_.reset();
        changed();
        return;
    }
    // The pen's path is finished as it is.
    if (pen_) {
        finish_pen(gesture_context());
        return;
    }
    // The gesture: a running drag is undone; otherwise the tool, then the selection, one step a press.
    if (cancel_gesture()) return;
    if (e.tool != Tool::Move) {
        e.set_tool(Tool::Move);
        return;
    }
    const bool nested = std::any_of(e.selection.begin(), e.selection.end(), [&](NodeId id) {
        const design_core::Node* node = e.document.get(id);
        return node && node->parent;
    });
    if (nested) {
        e.select_parent();
    } else {
        e.select({});
    }
}

bool CanvasView::cancel_gesture() {
    std::optional<HistoryMark> step;
    bool dragging = false;
    if (const Move* move = std::get_if<Move>(&gesture_)) {
        dragging = move->dragging;
        step = move->history;
    } else if (const Resize* resize = std::get_if<Resize>(&gesture_)) {
        dragging = resize->dragging;
        step = resize->history;
    }
    gesture_ = Idle{};
    guides_.clear();
    snap_.reset();
    if (!dragging) {
        changed();
        return false;
    }
    Editor& e = *editor_;
    // The drag's step is undone only while it is the newest: an agent's transaction, a paste or an undo
    // made since then would otherwise be undone with it, or in its place. Otherwise both stay, each its
    // own step.
    if (step && step->holds(e.document)) {
        Editor::Update update(e);
        e.document.revert_checkpoint();
        e.restoring = true;
        e.changed();
        e.restoring = false;
    }
    changed();
    return true;
}

void CanvasView::enter_chain() {
    Editor& e = *editor_;
    // Out of the pen's path or the point edit.
    if (pen_) {
        finish_pen(gesture_context());
        return;
    }
    if (vector_edit_) {
        vector_edit_.reset();
        changed();
        return;
    }
    // Into the points of a single vector, or the text of a single text layer.
    if (e.selection.size() == 1) {
        const NodeId only = e.selection.front();
        if (design_core::vector_node::is_vector(e.document, only)) {
            begin_vector_edit(only);
            return;
        }
        const design_core::Node* node = e.document.get(only);
        if (node && node->content.text_value()) {
            start_text_edit();
            return;
        }
    }
    // One level down: the first selected layer's first child.
    if (e.selection.empty()) return;
    const design_core::Node* first = e.document.get(e.selection.front());
    if (first && holds_children(*first)) e.select({first->content.child_ids()->front()});
}

// ---- Notices ----

void CanvasView::notify_error(std::string text) {
    if (kit::WindowRoot* root = kit::root_of(this)) kit::notify(root, {NoticeKind::Error, std::move(text)});
}

}  // namespace olvik::canvas
