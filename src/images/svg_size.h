#pragma once
// The natural size of an inline SVG node, and its attributes with theme tokens resolved.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/document/document.h"
#include "images/render_image.h"

namespace olvik::images {

// Width and height, one of them with the viewBox's ratio, the viewBox, or 300 × 150; an "input" node is
// 13 × 13; nothing for an id that names no node.
std::optional<NaturalSize> svg_natural_size(const design_core::Document& document, design_core::NodeId id);

// The node's attributes in order, each value that holds "var(" resolved by the theme (unknown tokens stay
// as written). Values without "var(" are viewed, not copied.
struct ResolvedAttribute {
    std::string_view name;
    std::string_view value;
};
class ResolvedAttributes {
  public:
    ResolvedAttributes(const design_core::Attributes& attributes, const design_core::Theme& theme);
    ResolvedAttributes(const ResolvedAttributes&) = delete;
    ResolvedAttributes& operator=(const ResolvedAttributes&) = delete;
    const std::vector<ResolvedAttribute>& list() const { return list_; }

  private:
    std::vector<std::string> resolved_;  // the storage of resolved values
    std::vector<ResolvedAttribute> list_;
};

}  // namespace olvik::images
