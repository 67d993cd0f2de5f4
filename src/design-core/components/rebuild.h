#pragma once
// Rebuilding an instance from its main. An instance holds its own copy of the main's subtree; a
// rebuild replaces that copy with a fresh one and applies the instance's override records
// (data-overrides) on top. The instance root keeps its id, its place in the tree, its layer name, its
// flags and its instance-local properties; every node below it is new.

#include "design-core/document/document.h"

namespace design_core::components {

// Replaces everything of `instance` but its identity, place, layer name, flags and instance-local
// properties with a fresh copy of `main`, then applies the stored overrides. Does nothing when either
// node is missing, when `main` is the instance or lies inside it (the copy would delete its own
// source), or when the copy would nest deeper than the document allows.
void rebuild(Document& doc, NodeId instance, NodeId main);

}  // namespace design_core::components
