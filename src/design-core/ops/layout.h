#pragma once
// What the edit operations read of the last layout of a document. The editor owns the layout engine and
// hands it in read-only; the operations never lay out themselves, so they see the document as it was
// when the layout last ran.

#include <optional>
#include <string>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace design_core::ops {

// A node's border box in canvas coordinates and its border widths.
struct LaidOutBox {
    Rect border_box;
    float border_top = 0;
    float border_right = 0;
    float border_bottom = 0;
    float border_left = 0;

    // Where `left` and `top` of an absolutely positioned child are measured from.
    Point padding_origin() const { return {border_box.x + border_left, border_box.y + border_top}; }
};

// The parts of a computed style the operations ask about.
struct LaidOutStyle {
    // The node is the containing block of its absolutely positioned descendants.
    bool positioned = false;
    // The computed display keyword ("block", "flex", "inline-grid", ...).
    std::string display;
};

class LayoutResults {
  public:
    virtual ~LayoutResults() = default;
    // Does the engine hold any results at all?
    virtual bool has_results() const = 0;
    // Nothing for a node that has not been laid out.
    virtual std::optional<LaidOutBox> get(NodeId id) const = 0;
    virtual std::optional<LaidOutStyle> computed(NodeId id) const = 0;
};

// No results: for callers that have not laid the document out.
class NoLayout final : public LayoutResults {
  public:
    bool has_results() const override { return false; }
    std::optional<LaidOutBox> get(NodeId) const override { return std::nullopt; }
    std::optional<LaidOutStyle> computed(NodeId) const override { return std::nullopt; }
};

}  // namespace design_core::ops
