#pragma once
// The engine's host of the box-layout platform for one update: it lays out each child the platform asks
// for (hidden check, cache and cut-off through the platform, then the formatting context, with the table
// step before grid layout), measures text leaves, replaced content and inline objects, and resolves calc()
// values.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "box-layout/host.h"
#include "design-core/compute/layout_style.h"
#include "design-core/layout/child_layout.h"
#include "design-core/layout/mirror.h"
#include "design-core/text/shaper.h"

namespace design_core {

using CalcMap = std::unordered_map<box_layout::CalcHandle, const LayoutCalc*>;

// The value of calc handle `handle` against `basis`: 0 for a handle the map does not hold.
float resolve_calc(const CalcMap& calcs, box_layout::CalcHandle handle, float basis);

class CalcView final : public box_layout::LayoutHost {
  public:
    // The unrounded layouts are kept in the tree (`Tree::unrounded_layout`).
    CalcView(box_layout::Tree& tree, const CalcMap& calcs, const std::unordered_set<std::uint64_t>& tables,
             TextShaper& shaper)
        : LayoutHost(tree), calcs_(calcs), tables_(tables), shaper_(shaper) {}

    box_layout::LayoutOutput layout_child(box_layout::NodeId node, const box_layout::LayoutInput& input,
                                          box_layout::BlockContext* block_context) override;
    float resolve_calc(box_layout::CalcHandle handle, float basis) override;
    bool child_answers_may_be_kept() const override { return true; }

    // The size of an inline object laid out as an inline-block in an available width of `kind` (`width`
    // when definite).
    ObjectMetrics object_metrics(box_layout::NodeId node, box_layout::AvailableSpace::Kind kind, float width);

    // The content-box size of a leaf.
    box_layout::Size<float> measure(box_layout::NodeId node, box_layout::OptSize known,
                                    box_layout::Size<box_layout::AvailableSpace> available);

    void before_dispatch(box_layout::NodeId node, const box_layout::LayoutInput& input) override;
    void after_dispatch(box_layout::NodeId node, const box_layout::LayoutInput& input,
                        box_layout::LayoutOutput& output) override;

  protected:
    void store_unrounded_layout(box_layout::NodeId node, const box_layout::Layout& layout) override {
        tree().set_unrounded_layout(node, layout);
    }

  private:
    void measure_inline_objects(TextLeaf& leaf, box_layout::AvailableSpace width);

    const CalcMap& calcs_;
    const std::unordered_set<std::uint64_t>& tables_;  // by `platform_key`
    TextShaper& shaper_;
};


}  // namespace design_core
