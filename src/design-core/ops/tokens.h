#pragma once
// Edit operations on the document's design tokens and modes. Each checks everything before its first
// change, so a refused call leaves the document as it was; every theme change is made on a copy and
// installed whole, which re-resolves the nodes that use tokens.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/ops/error.h"

namespace design_core::ops {

OpResult<Unit> set_token(Document& doc, std::string_view name, std::string_view value);

// Sets a token's value in a mode (creating the mode); an empty value clears the mode's override and
// drops a mode left without overrides.
OpResult<Unit> set_token_in_mode(Document& doc, std::string_view mode, std::string_view name,
                                 std::string_view value);

// Renames a token and every reference to it, on every page and in rich-text spans.
OpResult<Unit> rename_token(Document& doc, std::string_view old_name, std::string_view new_name);

// Removes a token; the properties that used it keep their last values and lose their links.
OpResult<Unit> remove_token(Document& doc, std::string_view name);

// Rewrites token references inside the selected subtrees, all pairs at once (so two tokens can swap).
// Gives the nodes that changed.
OpResult<std::vector<NodeId>> replace_tokens(Document& doc, std::span<const NodeId> ids,
                                             const std::vector<std::pair<std::string, std::string>>& pairs);

// Puts the nodes into a mode of the theme (none: back to their ancestors' mode).
OpResult<Unit> set_mode(Document& doc, std::span<const NodeId> ids, std::optional<std::string_view> mode);

}  // namespace design_core::ops
