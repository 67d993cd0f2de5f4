#pragma once
// Whether a node is on the current page: it is in the document and its parent chain ends at one of the
// page's canvas roots. Each question costs the node's depth, not the document's size, so a store asks it
// only of the nodes it holds.

#include <optional>
#include <unordered_set>

#include "design-core/document/document.h"

namespace olvik::images {

class LiveNodes {
  public:
    explicit LiveNodes(const design_core::Document& document) : document_(document) {}

    bool operator()(design_core::NodeId id) {
        if (!document_.contains(id)) return false;
        if (!roots_) roots_.emplace(document_.roots().begin(), document_.roots().end());
        return roots_->contains(document_.root_of(id));
    }

  private:
    const design_core::Document& document_;
    std::optional<std::unordered_set<design_core::NodeId>> roots_;  // made at the first question
};

}  // namespace olvik::images
