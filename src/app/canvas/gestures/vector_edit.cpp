// Editing a vector node's points on the canvas: the edit opens on the node's path moved from its box to
// the canvas, every change of the points is written back at once in box coordinates (the box refits
// around the path and the edit's origin follows it), and Delete takes out the selected point. The edit
// ends when a press misses the path, the selection or the tool changes, or the document changes under it.

#include "app/canvas/gestures/vector_edit.h"

#include <algorithm>
#include <cstddef>

#include "app/canvas/gestures/gesture.h"
#include "app/editor/editor.h"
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

void begin_vector_edit(const GestureContext& cx, NodeId node) {
    Editor& e = cx.editor;
    const design_core::LayoutBox* box = e.layout ? e.layout->get(node) : nullptr;
    if (!box) return;
    std::optional<design_core::VectorPath> path =
        design_core::vector_node::path_in_box(e.document, node, box->rect.w, box->rect.h);
    if (!path) return;
    const Point origin{box->rect.x, box->rect.y};
    shift_path(*path, origin.x, origin.y);
    cx.vector_edit = VectorEdit{node, std::move(*path), std::nullopt, origin, e.document.version()};
    e.set_tool(Tool::Move);
    cx.changed();
}

void write_path(const GestureContext& cx, std::optional<std::string_view> merge_key) {
    std::optional<VectorEdit>& vector_edit = cx.vector_edit;
    if (!vector_edit) return;
    Editor& e = cx.editor;
    const VectorEdit& edit = *vector_edit;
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
        if (vector_edit) vector_edit->version = e.document.version();
    }
    if (vector_edit && moved) {
        vector_edit->origin.x += moved->x;
        vector_edit->origin.y += moved->y;
    }
    cx.changed();
}

void delete_selected_point(const GestureContext& cx) {
    if (!cx.vector_edit) return;
    VectorEdit& edit = *cx.vector_edit;
    // A path keeps at least two points; the node itself is never deleted from here.
    if (!edit.selected || *edit.selected >= edit.path.points.size() || edit.path.points.size() < 3) return;
    edit.path.points.erase(edit.path.points.begin() + static_cast<std::ptrdiff_t>(*edit.selected));
    edit.selected.reset();
    write_path(cx, std::nullopt);
}

}  // namespace olvik::canvas
