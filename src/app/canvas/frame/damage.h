#pragma once
// What changed in one top-level layer of the canvas between two frames: the old and new painted areas of
// the nodes of its subtree whose layout inputs were written, or that were moved, resized, added or taken
// away, relative to the top-level node (so that moving that node moves nothing inside). The layout's
// record of rewritten boxes names the nodes to look at; where it no longer reaches back to the last frame,
// every node of the subtree is compared with what that frame saw. A node blended with what lies behind it
// (a blend mode, a backdrop filter) is damaged by any change of the document or its layout, since what
// lies behind it may be another top-level layer.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace olvik::canvas {

class LayerDamage {
  public:
    // The damage of the subtree of `root` since the last call; none at the first. With `every_node`, the
    // record is not read: every node is compared (what the record answers is the same).
    std::vector<design_core::Rect> follow(const design_core::Document& document,
                                          const design_core::LayoutEngine& layout, design_core::NodeId root,
                                          bool every_node = false);
    // How many nodes the last call looked at.
    std::size_t looked_at() const { return looked_at_; }

  private:
    // What the last frame saw of one node with a box: its layout revision and painted area.
    struct Seen {
        std::uint64_t revision = 0;
        std::uint64_t walk = 0;  // the comparison of every node that last reached it
        design_core::Rect rect;
        design_core::Rect bounds;
    };

    std::unordered_map<std::uint64_t, Seen> nodes_;
    std::unordered_set<std::uint64_t> blended_;  // the seen nodes that read what lies behind them
    std::uint64_t document_version_ = 0;
    std::uint64_t layout_generation_ = 0;
    std::uint64_t walks_ = 0;
    std::size_t looked_at_ = 0;
};

}  // namespace olvik::canvas
