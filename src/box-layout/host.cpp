#include "box-layout/host.h"

#include "box-layout/block.h"
#include "box-layout/flex.h"
#include "box-layout/grid.h"
#include "box-layout/hidden.h"
#include "box-layout/leaf.h"

namespace box_layout {

LayoutOutput dispatch_layout(LayoutHost& host, NodeId node, const LayoutInput& input, BlockContext* block_context,
                             MeasureFn measure) {
    const Display display = host.tree().style(node).display;
    if (display == Display::None || input.run_mode == RunMode::PerformHiddenLayout) {
        return compute_hidden_layout(host, node);
    }
    // A grid container without children still sizes its explicit tracks (css-grid-2 §12.1: the track sizing
    // algorithm runs whatever the items; with none, the intrinsic steps contribute nothing), so it is laid
    // out as a grid unless the host measures it (a replaced element or text leaf carries a context).
    if (host.tree().child_count(node) == 0 &&
        !(display == Display::Grid && host.tree().context(node) == nullptr)) {
        // Copied: measure may run host code that rewrites this node's style.
        const BoxStyle style = host.tree().style(node);
        return compute_leaf_layout(input, style, host, measure);
    }
    switch (display) {
        case Display::Flex: return compute_flexbox_layout(host, node, input);
        case Display::Grid: return compute_grid_layout(host, node, input);
        default: return compute_block_layout(host, node, input, block_context);
    }
}

LayoutOutput TreeHost::layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) {
    if (input.run_mode == RunMode::PerformHiddenLayout) return compute_hidden_layout(*this, child);
    if (auto hit = tree().cache_get(child, input)) return *hit;
    auto measure_leaf = [this, child](OptSize known, Size<AvailableSpace> available) {
        return measure(child, known, available);
    };
    LayoutOutput output = dispatch_layout(*this, child, input, block_context, measure_leaf);
    tree().cache_store(child, input, output);
    return output;
}

}  // namespace box_layout
