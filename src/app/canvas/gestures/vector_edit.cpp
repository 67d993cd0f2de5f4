// Editing a vector node's points on the canvas: the edit opens on the node's path moved from its box to
// the canvas, every change of the points is written back at once in box coordinates (the box refits
// around the path and the edit's origin follows it), and Delete takes out the selected point. The edit
// ends when a press misses the path, the selection or the tool changes, or the document changes under it.

#include "app/canvas/gestures/vector_edit.h"

#include <algorithm>
#include <cstddef>

#include "app/canvas/canvas_view.h"
#include "design-core/vector/vector_node.h"

namespace olvik::canvas {

namespace {

// Every anchor and handle of `path` moved by (dx, dy).
void shift_path(design_core::VectorPath& path, float dx, float dy) {
    path.map([dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; });
}

}  // namespace

std::vector<std::size_t> VectorEdit::with_handles() const {
    std::vector<std::size_t> shown;
    const std::size_t n = path.points.size();
    if (!selected || *selected >= n) return shown;
    const std::size_t i = *selected;
    auto add = [&shown](std::size_t index) {
        if (std::find(shown.begin(), shown.end(), index) == shown.end()) shown.push_back(index);
    };
    add(i);
    if (i > 0 || path.closed) add((i + n - 1) % n);
    if (path.closed || i + 1 < n) add((i + 1) % n);
    return shown;
}

void CanvasView::begin_vector_edit(NodeId node) {
    Editor& e = *editor_;
    const design_core::LayoutBox* box = e.layout ? e.layout->get(node) : nullptr;
    if (!box) return;
    std::optional<design_core::VectorPath> path =
        design_core::vector_node::path_in_box(e.document, node, box->rect.w, box->rect.h);
    if (!path) return;
    const Point origin{box->rect.x, box->rect.y};
    shift_path(*path, origin.x, origin.y);
    vector_edit_ = VectorEdit{node, std::move(*path), std::nullopt, origin};
    vector_edit_version_ = e.document.version();
    e.set_tool(Tool::Move);
    changed();
}

void CanvasView::write_path(std::optional<std::string_view> merge_key) {
    if (!vector_edit_) return;
    Editor& e = *editor_;
    const VectorEdit& edit = *vector_edit_;
    design_core::VectorPath in_box = edit.path;
    shift_path(in_box, -edit.origin.x, -edit.origin.y);
    std::optional<Point> moved;
    {
        Editor::Update update(e);
        const bool took = e.begin_edit(merge_key);
        moved = design_core::vector_node::set_path_in_box(e.document, edit.node, in_box);
        // A write that left the node's content as it was (the same path again) leaves no step.
        if (took && !e.restoring && !e.document.history_suspended() &&
            e.document.unchanged_since_checkpoint(true)) {
            e.document.discard_checkpoint();
        } else {
            e.changed();
        }
        // Before the update ends and its events arrive: this write is the edit's own, not a change under it.
        vector_edit_version_ = e.document.version();
    }
    if (vector_edit_ && moved) {
        vector_edit_->origin.x += moved->x;
        vector_edit_->origin.y += moved->y;
    }
    changed();
}

void CanvasView::delete_selected_point() {
    if (!vector_edit_) return;
    VectorEdit& edit = *vector_edit_;
    // A path keeps at least two points; the node itself is never deleted from here.
    if (!edit.selected || *edit.selected >= edit.path.points.size() || edit.path.points.size() < 3) return;
    edit.path.points.erase(edit.path.points.begin() + static_cast<std::ptrdiff_t>(*edit.selected));
    edit.selected.reset();
    write_path(std::nullopt);
}

}  // namespace olvik::canvas
