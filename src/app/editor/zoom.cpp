// The editor's camera operations: fits that wait for layout, the zoom about the viewport centre and the
// bounds queries they use.

#include "app/editor/editor.h"

namespace olvik {

using design_core::NodeId;

bool Editor::layout_current() const {
    return layout->seen_revision() == document.layout_revision() && !layout->waiting();
}

std::optional<design_core::Rect> Editor::content_bounds(const std::vector<NodeId>& ids) const {
    const std::vector<NodeId>& list = ids.empty() ? document.roots() : ids;
    std::optional<design_core::Rect> bounds;
    for (NodeId id : list) {
        const design_core::LayoutBox* box = layout->get(id);
        if (!box) continue;
        bounds = bounds ? join(*bounds, box->rect) : box->rect;
    }
    return bounds;
}

std::optional<design_core::Rect> Editor::selection_bounds() const {
    if (selection.empty()) return std::nullopt;
    return content_bounds(selection);
}

void Editor::zoom_to_fit(std::optional<std::vector<NodeId>> nodes) {
    Update update(*this);
    std::vector<NodeId> list = nodes ? std::move(*nodes) : std::vector<NodeId>{};
    // Without a painted canvas or a current layout the fit waits for the next paint.
    if (viewport.width <= 0 || !layout_current()) {
        pending_fit = std::move(list);
        notify();
        return;
    }
    // 2 to 4. The camera that fits the content's bounds, within the zoom limit of a fit.
    const std::optional<design_core::Rect> bounds = content_bounds(list);
    if (!bounds) return;
    const std::optional<Camera> fitted =
        fit_camera(*bounds, viewport, list.empty() ? max_fit_all_zoom : max_fit_nodes_zoom);
    if (!fitted) return;
    // A changed camera, with the time of a zoom, tells the views.
    if (fitted->zoom != camera.zoom) zoomed_at = now();
    if (*fitted != camera) {
        camera = *fitted;
        notify();
    }
}

void Editor::set_zoom(float zoom) {
    Update update(*this);
    const Camera next = zoom_about_centre(camera, viewport, zoom);
    if (next.zoom != camera.zoom) zoomed_at = now();
    if (next != camera) {
        camera = next;
        notify();
    }
}

}  // namespace olvik
