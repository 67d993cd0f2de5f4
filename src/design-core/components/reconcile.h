#pragma once
// Bringing components in line after a change. The editor calls `reconcile` after every edit, undo,
// redo and agent transaction: each instance edited since the previous call gets its differences from
// its main stored as override records (data-overrides), and every instance of a changed main is
// rebuilt from it with its overrides applied again. Nested components follow in further passes.
//
// Change detection needs no hooks in the edit operations: every write raises the node's edit version,
// and a subtree's revision is the largest edit version in it.

#include <cstdint>
#include <unordered_map>

#include "design-core/document/document.h"
#include "design-core/document/nodes.h"

namespace design_core::components {

// What the previous call saw, kept by the caller per open document.
struct Baseline {
    // The subtree revision of every main and instance.
    std::unordered_map<NodeId, std::uint64_t> revisions;
    // The node store as the previous call left it (a snapshot shares every node). An instance edited
    // in the same transaction as its main is diffed against the main's state from here, so that the
    // main's edit is not mistaken for the instance's and both survive.
    Nodes nodes;
};

// The largest edit version among `id` and its descendants; 0 for a missing node.
std::uint64_t subtree_rev(const Document& doc, NodeId id);

// Records the current state as consistent: after a transaction was reverted, its restored
// revisions must not count as edits.
void baseline(const Document& doc, Baseline& seen);

// Records the overrides of edited instances and rebuilds the instances of changed mains, in at most 8
// passes. The first call on an empty baseline only records.
void reconcile(Document& doc, Baseline& seen);

}  // namespace design_core::components
