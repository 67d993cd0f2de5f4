#pragma once
// What a painter's caller keeps between frames for the walk over long paint lists.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace design_core {
class LayoutEngine;
}

namespace olvik::paint {

using design_core::NodeId;
using design_core::Rect;

// The painted bounds of the entries of long paint lists, in list order, kept between frames by a
// painter's caller for as long as the layout keeps its generation: a frame culls a list of thousands of
// layers by reading their bounds in a row instead of looking each entry's box up.
class ListBounds {
public:
    // The bounds of the entries of `list`, the paint list the layout keeps for `owner`; an entry without
    // a box has bounds that are not a number (which nothing overlaps).
    std::span<const Rect> of(const design_core::LayoutEngine& layout, NodeId owner, std::span<const NodeId> list);

private:
    struct Kept {
        const NodeId* data = nullptr;
        std::size_t size = 0;
        std::vector<Rect> bounds;
    };
    const design_core::LayoutEngine* layout_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t epoch_ = 0;
    std::unordered_map<NodeId, Kept> lists_;
};

}  // namespace olvik::paint
