#include "app/canvas/frame/damage.h"

#include <optional>
#include <span>

namespace olvik::canvas {

namespace {

using design_core::LayoutBox;
using design_core::NodeId;
using design_core::Rect;

// Whether the node's pixels are blended with what lies behind it (a blend mode or a backdrop filter):
// they change with whatever is painted under them, in its own layer or in another.
bool reads_backdrop(const design_core::LayoutEngine& layout, NodeId id) {
    const design_core::Computed* computed = layout.computed(id);
    if (computed == nullptr || !computed->paint.effects) return false;
    const design_core::Effects& e = *computed->paint.effects;
    return e.blend_mode != design_core::BlendMode::Normal || !e.backdrop_filters.empty();
}

}  // namespace

std::vector<Rect> LayerDamage::follow(const design_core::Document& document, const design_core::LayoutEngine& layout,
                                      NodeId root, bool every_node) {
    std::vector<Rect> damage;
    looked_at_ = 0;
    if (document_version_ == document.version() && layout_generation_ == layout.generation()) return damage;
    const bool first = document_version_ == 0;
    std::optional<std::span<const NodeId>> rewritten;
    if (!first && !every_node) rewritten = layout.rewritten_since(layout_generation_);
    document_version_ = document.version();
    layout_generation_ = layout.generation();

    const LayoutBox* root_box = layout.get(root);
    const float ax = root_box ? root_box->rect.x : 0, ay = root_box ? root_box->rect.y : 0;
    auto seen_of = [&](const design_core::Node& node, const LayoutBox& box) {
        Seen seen;
        seen.revision = document.node_layout_revision(node.id);
        // Relative to the top-level node, so that moving it moves nothing inside.
        seen.rect = Rect{box.rect.x - ax, box.rect.y - ay, box.rect.w, box.rect.h};
        seen.bounds = Rect{box.bounds.x - ax, box.bounds.y - ay, box.bounds.w, box.bounds.h};
        return seen;
    };
    // A node whose layout inputs were written (everything it paints with: a rename or a lock paints
    // nothing) damages its old and new painted area, a node that layout moved or resized too; a node whose
    // own box stayed leaves its descendants to say what changed.
    auto compare = [&](NodeId id, const Seen& seen) {
        auto [entry, added] = nodes_.try_emplace(id.value, seen);
        if (!added) {
            Seen& old = entry->second;
            if (old.revision != seen.revision || !(old.rect == seen.rect)) {
                damage.push_back(old.bounds);
                damage.push_back(seen.bounds);
            }
            const std::uint64_t walk = old.walk;
            old = seen;
            old.walk = walk;
        } else if (!first) {
            damage.push_back(seen.bounds);
        }
        if (reads_backdrop(layout, id)) {
            blended_.insert(id.value);
        } else {
            blended_.erase(id.value);
        }
    };

    if (rewritten) {
        // The nodes the layout rewrote since the last frame: each inside this layer now is compared, each
        // that left it (taken away, moved to another layer, left without a box) damages its old area.
        for (NodeId id : *rewritten) {
            ++looked_at_;
            const design_core::Node* node = document.get(id);
            const LayoutBox* box = node ? layout.get(id) : nullptr;
            if (!box || document.root_of(id) != root) {
                if (const auto it = nodes_.find(id.value); it != nodes_.end()) {
                    damage.push_back(it->second.bounds);
                    nodes_.erase(it);
                }
                blended_.erase(id.value);
                continue;
            }
            compare(id, seen_of(*node, *box));
        }
    } else {
        // Every node of the subtree against what the last frame saw; what it does not reach is gone.
        const std::uint64_t walk = ++walks_;
        blended_.clear();
        std::vector<NodeId> stack{root};
        while (!stack.empty()) {
            const NodeId id = stack.back();
            stack.pop_back();
            const design_core::Node* node = document.get(id);
            if (!node) continue;
            ++looked_at_;
            if (const LayoutBox* box = layout.get(id)) {
                Seen seen = seen_of(*node, *box);
                seen.walk = walk;
                compare(id, seen);
                nodes_.at(id.value).walk = walk;
            }
            for (NodeId child : document.children(id)) stack.push_back(child);
        }
        std::erase_if(nodes_, [&](const auto& entry) {
            if (entry.second.walk == walk) return false;
            damage.push_back(entry.second.bounds);
            return true;
        });
    }
    // What lies behind a blended node may have changed anywhere on the page: its area is painted again.
    if (!first)
        for (std::uint64_t id : blended_) damage.push_back(nodes_.at(id).bounds);
    return damage;
}

}  // namespace olvik::canvas
