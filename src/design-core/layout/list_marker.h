#pragma once
// List markers (css-lists-3 §3, §4): which nodes are list items, the list-item counter with the HTML
// ordinal values of `start`, `reversed` and `value` (HTML §4.4.8), and the marker texts of the list
// styles. `LayoutEngine::place_marker` (engine.h) builds a placed item's marker from these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design-core/document/document.h"

namespace design_core {

// A `display: list-item` declaration makes any node a list item; an `li` is one unless it declares
// another display.
bool is_list_item(const Node& node);

// An attribute integer: optional sign and ASCII digits, trimmed; none for anything else and for values a
// signed 64-bit integer cannot hold.
std::optional<std::int64_t> attribute_integer(std::string_view text);

// The first value of `property` among the extra declarations of `id` and then of its ancestors, trimmed.
std::optional<std::string> inherited_declaration(const Document& doc, NodeId id, std::string_view property);

// The counter value of every list item among the children of `list`, in document order. The step runs
// from an `ol`'s `start` (the item count when reversed, else 1); a `value` sets it; the counter
// saturates at the limits of a signed 64-bit integer.
std::vector<std::pair<NodeId, std::int64_t>> list_item_values(const Document& doc, NodeId list);

// The counter value of one item: 1 without a parent.
std::int64_t list_item_value(const Document& doc, NodeId item);

// The marker text of list-style-type `type` for counter value `value`, e.g. "• ", "iv. ", "→ ".
std::string marker_text(std::string_view type, std::int64_t value);

}  // namespace design_core
