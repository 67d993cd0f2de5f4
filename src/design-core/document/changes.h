#pragma once
// The document's change record: what was written since the last revision read, and the revisions
// derived from it. Edits leave a cheap trace here; the first revision read after a change compares the
// recorded earlier states with the current nodes once and moves exactly the revisions whose inputs
// changed.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "design-core/document/node.h"
#include "design-core/base/shared.h"

namespace design_core {

struct Changes {
    // Every node carrying data-component or data-instance, in document order.
    std::vector<NodeId> components;
    // For each node written since the last settle (while no structural change was pending), the node
    // as it was before its first write.
    std::unordered_map<NodeId, Shared<Node>> before;
    // Layout revision of each canvas root of the current page.
    std::unordered_map<NodeId, std::uint64_t> root_layout;
    // Layout revision of each node: its version at its last layout-relevant change.
    std::unordered_map<NodeId, std::uint64_t> node_layout;
    // The nodes whose layout inputs changed, each with the layout revision of its change, oldest first:
    // complete for every change after layout revision `log_floor`. A change that may reach anything (of
    // structure, of a child list) empties it and moves the floor.
    std::vector<std::pair<std::uint64_t, NodeId>> layout_log;
    // The canvas roots whose position alone changed, each with the layout revision of the move, oldest
    // first; complete after `log_floor` as the layout log is.
    std::vector<std::pair<std::uint64_t, NodeId>> root_moves;
    // The parents whose child lists changed, each with the layout revision of the change, oldest first;
    // complete after `log_floor` as the layout log is. The nodes such a change attached or detached are
    // found in those lists.
    std::vector<std::pair<std::uint64_t, NodeId>> child_lists;
    // The roots whose canvas position was written since the last settle.
    std::vector<NodeId> moved;
    // Since the last settle, while no change of everything is pending: the nodes made, the nodes erased,
    // and whether an erased one carried data-component or data-instance.
    std::vector<NodeId> created;
    std::vector<NodeId> erased;
    bool erased_component = false;
    std::uint64_t log_floor = 0;
    std::uint64_t settled = 0;
    std::uint64_t layout = 1;
    std::uint64_t assets = 1;
    std::uint64_t tokens = 1;
    std::uint64_t structure = 1;
    bool structure_dirty = true;  // anything may have changed anywhere: recompute everything
    bool structure_edited = false;  // nodes were made, attached, detached or erased
    bool roots_relisted = false;    // the current page's list of canvas roots changed
    bool positions_dirty = true;  // a canvas root moved on the canvas
    bool assets_dirty = true;     // asset sources must be treated as changed
    bool tokens_dirty = true;     // the theme changed
};

// The record behind the document's one lock. Readers settle it through a shared reference to the
// document and serialise on the lock; writers have exclusive access to the document and reach the
// record without locking.
class ChangeTracking {
public:
    ChangeTracking() = default;
    // A move needs exclusive access to both sides; the lock itself is not moved.
    ChangeTracking(ChangeTracking&& other) noexcept : changes_(std::move(other.changes_)) {}
    ChangeTracking& operator=(ChangeTracking&& other) noexcept {
        changes_ = std::move(other.changes_);
        return *this;
    }

    // Writer access. A reader settling the record while the document is written means the exclusive
    // access was broken: the program stops with "document changes".
    Changes& exclusive();

    // Reader access: runs `read` with the lock held.
    template <typename Read>
    auto locked(Read&& read) const {
        std::lock_guard<std::mutex> guard(mutex_);
        reading_.store(true, std::memory_order_relaxed);
        auto result = read(changes_);
        reading_.store(false, std::memory_order_relaxed);
        return result;
    }

private:
    mutable std::mutex mutex_;
    mutable std::atomic<bool> reading_{false};
    mutable Changes changes_;
};

}  // namespace design_core
