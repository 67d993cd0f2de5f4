#pragma once
// The engine's host of the box-layout platform for one update: it lays out each child the platform asks
// for (hidden check, cache and cut-off through the platform, then the formatting context, with the table
// step before grid layout), measures text leaves, replaced content and inline objects, and resolves calc()
// values.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "box-layout/host.h"
#include "design-core/compute/layout_style.h"
#include "design-core/layout/child_layout.h"
#include "design-core/layout/mirror.h"
#include "design-core/text/shaper.h"

namespace design_core {

using CalcMap = std::unordered_map<box_layout::CalcHandle, const LayoutCalc*>;
// The nodes laid out as tables, by `platform_key`, each with the minimum width of its computed style.
using TableSet = std::unordered_map<std::uint64_t, box_layout::Dimension>;

// The value of calc handle `handle` against `basis`: 0 for a handle the map does not hold.
float resolve_calc(const CalcMap& calcs, box_layout::CalcHandle handle, float basis);

class CalcView final : public box_layout::LayoutHost {
  public:
    // The unrounded layouts are kept in the tree (`Tree::unrounded_layout`).
    CalcView(box_layout::Tree& tree, const CalcMap& calcs, const TableSet& tables,
             StandIns& stand_ins, TextShaper& shaper)
        : LayoutHost(tree), calcs_(calcs), tables_(tables), stand_ins_(stand_ins), shaper_(shaper) {}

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

    bool is_static_position_stand_in(box_layout::NodeId node) const override {
        return !stand_ins_.keys.empty() && stand_ins_.keys.contains(platform_key(node));
    }
    // The static position of a box that hangs under its containing block, from its stand-in; kept as the
    // position the box was placed from.
    std::optional<box_layout::StaticPosition> static_position_from_flow(box_layout::NodeId node) override;

    // The table's computed minimum width.
    box_layout::Dimension table_min_width(box_layout::NodeId table) const;
    // A table whose minimum width changed while it was laid out: its parent sized it before that, so it
    // must be laid out again.
    void note_widened_table(box_layout::NodeId table) { widened_tables_.push_back(table); }
    std::vector<box_layout::NodeId> take_widened_tables() { return std::exchange(widened_tables_, {}); }
    // A node whose stored layout changed, with the layout it had before its first change.
    struct Move {
        box_layout::NodeId node;
        box_layout::Layout before;
    };
    // From now on, every node whose stored layout changes is appended to `moves`, once.
    void record_moves(std::vector<Move>& moves) { moves_ = &moves; }

  protected:
    void store_unrounded_layout(box_layout::NodeId node, const box_layout::Layout& layout) override {
        if (moves_) {
            const box_layout::Layout& before = tree().unrounded_layout(node);
            if (!same_layout(before, layout) && recorded_.insert(platform_key(node)).second)
                moves_->push_back(Move{node, before});
        }
        tree().set_unrounded_layout(node, layout);
    }
    void store_static_position(box_layout::NodeId stand_in, const box_layout::StaticPosition& position) override {
        stand_ins_.given[platform_key(stand_in)] = position;
    }

  public:
    static bool same_layout(const box_layout::Layout& a, const box_layout::Layout& b) {
        static_assert(std::is_trivially_copyable_v<box_layout::Layout> && sizeof(box_layout::Layout) % sizeof(float) == 0);
        return std::memcmp(&a, &b, sizeof(box_layout::Layout)) == 0;
    }

  private:
    void forget_object_sizes(box_layout::NodeId node);
    void measure_inline_objects(TextLeaf& leaf, box_layout::AvailableSpace width);

    const CalcMap& calcs_;
    const TableSet& tables_;
    std::vector<box_layout::NodeId> widened_tables_;
    std::vector<Move>* moves_ = nullptr;
    std::unordered_set<std::uint64_t> recorded_;  // the nodes in `moves_`, by `platform_key`
    std::unordered_set<std::uint64_t> measured_;  // text leaves measured by the dispatch under way
    StandIns& stand_ins_;
    TextShaper& shaper_;
};


}  // namespace design_core
