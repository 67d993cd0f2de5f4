/*
 * Runs one full layout of the root through the host, then stores the resulting sizes, together
 * with the root's own resolved edges, as its unrounded layout.
 */
#include "box-layout/root.h"

namespace box_layout {

void compute_root_layout(LayoutHost& host, NodeId root, Size<AvailableSpace> available_space, OptSize known_dimensions) {
    LayoutInput input;
    input.run_mode = RunMode::PerformLayout;
    input.sizing_mode = SizingMode::InherentSize;
    input.axis = RequestedAxis::Both;
    input.available_space = available_space;
    input.known_dimensions = known_dimensions;
    if (host.tree().parent(root)) host.tree().note_detached_layout();
    const LayoutOutput output = host.layout_child(root, input, nullptr);

    // Looked up only after the layout, during which hooks may change the tree. The location is not
    // set below, so it keeps the default of `Layout`.
    const BoxStyle& style = host.tree().style(root);
    Layout layout;
    layout.size = output.size;
    layout.content_size = output.content_size;
    // No parent size: percentages and calc of the root's edges resolve to 0.
    const BoxEdges edges = resolve_box_edges(style, std::nullopt, host);
    layout.padding = edges.padding;
    layout.border = edges.border;
    layout.margin = resolve_or_zero(style.margin, std::nullopt, host);
    host.set_unrounded_layout(root, layout);
}

}  // namespace box_layout
