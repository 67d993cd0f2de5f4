#pragma once
// Edits the component model cannot hold, refused before they are made:
//
// - a child added to, removed from or moved within an instance below its root: no override record can
//   hold it, so the next rebuild of the instance would drop it without a word;
// - a main that would come to depend on itself through instances (A holds an instance of B while B
//   holds an instance of A): every rebuild would nest the pair one level deeper.
//
// Each check gives the message to refuse with, or nothing when the edit may go ahead.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design-core/document/document.h"

namespace design_core::components {

// Before a node is deleted, moved, reordered or replaced, or gets a sibling: refused when it lies
// below an instance root. The instance root itself may go anywhere.
std::optional<std::string> structural_edit_refusal(const Document& doc, NodeId id);

// Before nodes are inserted or moved into `parent`: refused when `parent` is an instance root or lies
// inside an instance.
std::optional<std::string> insertion_refusal(const Document& doc, NodeId parent);

// Before (or right after) the subtrees are placed under `parent`: refused when a main enclosing
// `parent` would then depend on itself through the instances the subtrees hold.
std::optional<std::string> cycle_refusal(const Document& doc, std::span<const NodeId> subtrees,
                                         NodeId parent);

// Which components each component's mains hold instances of, directly or through nested mains.
class ComponentDependencies {
  public:
    // Nodes in `excluded` (and their subtrees) are left out, as if they had already moved away.
    explicit ComponentDependencies(const Document& doc, std::span<const NodeId> excluded = {});

    // Does `from` lead to any of `targets`, itself included?
    bool reaches(const std::string& from, const std::unordered_set<std::string>& targets) const;

  private:
    std::unordered_map<std::string, std::vector<std::string>> uses_;
};

// The component ids of the mains among `id` and its ancestors.
std::unordered_set<std::string> enclosing_mains(const Document& doc, NodeId id);

}  // namespace design_core::components
