#pragma once
// The layout engine of one document: the platform tree that mirrors the document, the computed style of
// every laid-out node, the placed results, and the revisions that make each update incremental. Only
// `update` and `invalidate` change it; readers query it between updates.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "box-layout/tree.h"
#include "design-core/base/geometry.h"
#include "design-core/compute/computed.h"
#include "design-core/document/document.h"
#include "design-core/layout/calc_view.h"
#include "design-core/layout/floats.h"
#include "design-core/layout/mirror.h"
#include "design-core/text/shaper.h"

namespace design_core {

// The placed box of one node in canvas coordinates. FIXME: placement is not built yet; no box is made.
struct LayoutBox {
    Rect rect;
};

// What the last update that ran did, for tools and tests.
struct UpdateStats {
    std::vector<NodeId> roots_walked;    // the dirty roots, in page order
    std::vector<NodeId> recomputed;      // the nodes whose computed style was rebuilt, in visit order
    std::vector<NodeId> roots_laid_out;  // one per root layout, in order
    int layout_passes = 0;
};

class LayoutEngine {
  public:
    // An empty engine; canvas roots inherit the font family list `default_font`. The editor passes
    // "system-ui, sans-serif".
    explicit LayoutEngine(std::string default_font);
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Brings the layout up to date with `doc`.
    void update(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced);
    // Forgets what makes updates incremental: the next update recomputes every node of every live root.
    void invalidate();

    const LayoutBox* get(NodeId id) const;
    const Computed* computed(NodeId id) const;

    std::uint64_t generation() const { return generation_; }
    std::uint64_t seen_revision() const { return seen_revision_; }
    std::uint64_t epoch() const { return epoch_; }
    const StyleEnv& env() const { return env_; }

    const box_layout::Tree& tree() const { return tree_; }
    const std::unordered_map<NodeId, Entry>& entries() const { return entries_; }
    const Entry* entry(NodeId id) const;
    // The unrounded layout the platform gave the node's platform node, relative to its platform parent.
    const box_layout::Layout* layout(NodeId id) const;
    // The document node a platform node mirrors.
    std::optional<NodeId> node_of(box_layout::NodeId platform) const;
    const std::unordered_map<NodeId, std::uint64_t>& root_revisions() const { return root_revisions_; }
    const std::unordered_map<NodeId, std::pair<NodeId, std::size_t>>& inline_owners() const {
        return inline_owners_;
    }
    const std::unordered_map<NodeId, std::optional<NaturalSize>>& natural_sizes() const { return natural_sizes_; }
    const UpdateStats& last_update() const { return last_update_; }

  private:
    void remove_stale(const std::unordered_set<NodeId>& touched, const std::unordered_set<NodeId>& visited);
    void drop_float_records(const std::unordered_set<NodeId>& dirty);
    CalcMap calc_map() const;
    std::unordered_set<std::uint64_t> table_set() const;
    // Steps that later passes of the engine fill.
    void place(NodeId root, Point origin, TextShaper& shaper);
    void compute_bounds(NodeId root);
    FloatFix float_pass();
    void apply_float_fix(FloatFix fix);
    void build_paint_order(NodeId id);

    box_layout::Tree tree_;
    std::unordered_map<NodeId, Entry> entries_;
    std::unordered_map<NodeId, LayoutBox> boxes_;
    std::unordered_map<NodeId, std::vector<NodeId>> paint_order_;
    std::string default_font_;
    std::unordered_map<NodeId, std::optional<NaturalSize>> natural_sizes_;
    std::unordered_map<std::uint64_t, NodeId> node_of_;  // by `platform_key`
    std::unordered_map<NodeId, std::uint64_t> root_revisions_;
    std::unordered_map<NodeId, std::pair<NodeId, std::size_t>> inline_owners_;
    std::unordered_map<NodeId, Point> float_offsets_;
    std::unordered_map<NodeId, std::vector<Rect>> container_floats_;
    FloatFix float_fix_;
    std::uint64_t seen_revision_ = 0;
    StyleEnv env_;
    std::uint64_t generation_ = 0;
    std::uint64_t epoch_ = 0;
    UpdateStats last_update_;
};

}  // namespace design_core
