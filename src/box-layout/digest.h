#pragma once
// A digest of every unrounded layout in a subtree: equal digests mean the same boxes to the bit. Changes
// meant to keep layouts as they are (reshaping code, tuning speed) are checked with it over the benchmark
// trees and the oracle's fixtures.

#include <bit>
#include <cstdint>
#include <vector>

#include "box-layout/tree.h"

namespace box_layout {

class LayoutDigest {
  public:
    void add(float v) { add_bits(std::bit_cast<std::uint32_t>(v)); }
    void add_bits(std::uint32_t bits) {
        for (int i = 0; i < 4; ++i) {
            value_ ^= (bits >> (8 * i)) & 0xffu;
            value_ *= 0x100000001b3ull;  // FNV-1a
        }
    }
    void add(const Layout& l) {
        for (float v : {l.location.x, l.location.y, l.size.width, l.size.height, l.content_size.width,
                        l.content_size.height, l.border.left, l.border.right, l.border.top, l.border.bottom,
                        l.padding.left, l.padding.right, l.padding.top, l.padding.bottom, l.margin.left,
                        l.margin.right, l.margin.top, l.margin.bottom})
            add(v);
    }
    // Every node of the subtree in pre-order, with its child count so that shapes cannot alias.
    // Walked with an explicit stack: benchmark trees nest deeper than the call stack allows.
    void add_subtree(const Tree& tree, NodeId root) {
        std::vector<NodeId> stack{root};
        while (!stack.empty()) {
            const NodeId node = stack.back();
            stack.pop_back();
            add(tree.unrounded_layout(node));
            const auto children = tree.children(node);
            add_bits(static_cast<std::uint32_t>(children.size()));
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace box_layout
