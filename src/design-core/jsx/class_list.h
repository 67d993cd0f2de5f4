#pragma once
// Class lists as the clsx package builds them, and the class-variance-authority ("cva") resolution.

#include <span>
#include <string>
#include <vector>

#include "design-core/jsx/value.h"

namespace design_core::jsx {

// Texts (trimmed), non-zero numbers, lists and the keys of objects whose values pass, joined with spaces.
std::string clsx(std::span<const V> values);

namespace clsx_detail {
// Appends the parts of one value; a list already on the walk contributes nothing.
void walk(const V& value, std::vector<std::string>& parts);
}  // namespace clsx_detail

// The classes a cva value gives for a props object: base, variant entries, matching compound variants and
// the props' own "class" and "className".
V resolve_cva(const V& base, const V& config, const V& props);

}  // namespace design_core::jsx
