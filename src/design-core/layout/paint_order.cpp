#include "design-core/layout/paint_order.h"

#include <algorithm>

#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace design_core {

PaintKey paint_key(const Computed* computed) {
    if (!computed) return PaintKey{1, 0};
    const std::optional<std::int32_t>& z = computed->paint.z_index;
    // A negative z-index sends a child back whether it is positioned or not; a positive one counts only
    // for a positioned child (CSS 2.1 §9.9.1).
    if (z && *z < 0) return PaintKey{0, *z};
    if (!computed->paint.positioned) return PaintKey{1, computed->order};
    if (!z || *z == 0) return PaintKey{2, 0};
    return PaintKey{3, *z};
}

void LayoutEngine::build_paint_order(const Document& doc, NodeId id) {
    paint_order_.erase(id);
    const Node* node = doc.get(id);
    if (!node) return;
    const std::vector<NodeId>* children = node->content.child_ids();
    if (!children || children->size() < 2) return;
    std::vector<NodeId> sorted = *children;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](NodeId a, NodeId b) { return paint_key(computed(a)) < paint_key(computed(b)); });
    if (sorted != *children) paint_order_.emplace(id, std::move(sorted));
}

std::span<const NodeId> LayoutEngine::paint_children(const Document& doc, NodeId id) const {
    if (const auto it = paint_order_.find(id); it != paint_order_.end()) return it->second;
    const Node* node = doc.get(id);
    if (!node) return {};
    if (const std::vector<NodeId>* children = node->content.child_ids()) return *children;
    return {};
}

}  // namespace design_core
