#pragma once
// The layout engine of one document: the platform tree that mirrors the document, the computed style of
// every laid-out node, the placed results, and the revisions that make each update incremental. Only
// `update` and `invalidate` change it; readers query it between updates.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "box-layout/tree.h"
#include "design-core/base/geometry.h"
#include "design-core/compute/computed.h"
#include "design-core/document/document.h"
#include "design-core/layout/calc_view.h"
#include "design-core/layout/floats.h"
#include "design-core/layout/mirror.h"
#include "design-core/layout/place.h"
#include "design-core/ops/layout.h"
#include "design-core/text/shaper.h"

namespace design_core {

class LayoutEngine;

// What the edit operations read of an engine: its boxes' border boxes and border widths, its
// computed styles' positioned flag and display keyword. (`LayoutEngine::get` and `computed` answer the
// engine's own records, so the engine hands out this view of itself.)
class EngineResults final : public ops::LayoutResults {
  public:
    explicit EngineResults(const LayoutEngine& engine) : engine_(&engine) {}
    bool has_results() const override;
    std::optional<ops::LaidOutBox> get(NodeId id) const override;
    std::optional<ops::LaidOutStyle> computed(NodeId id) const override;

  private:
    const LayoutEngine* engine_;
};

// What the last update that ran did, for tools and tests.
struct UpdateStats {
    std::vector<NodeId> roots_walked;    // the dirty roots, in page order
    std::vector<NodeId> recomputed;      // the nodes whose computed style was rebuilt, in visit order
    std::vector<NodeId> roots_laid_out;  // one per root layout, in order
    int layout_passes = 0;
    std::size_t boxes_placed = 0;  // over all passes and placements
    // The boxes of subtrees whose layouts stood that were moved to their new origins, likewise.
    std::size_t boxes_moved = 0;
};

class LayoutEngine {
  public:
    // An empty engine; canvas roots inherit the font family list `default_font`. The editor passes
    // "system-ui, sans-serif".
    explicit LayoutEngine(std::string default_font);
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Brings the layout up to date with `doc`. The document's root font size (the basis of rem, and the
    // font size its canvas roots inherit) is taken into the environment first.
    void update(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced);
    // As `update`, for the live roots `wanted` accepts alone: the other roots that need a layout wait for
    // a later update, and until then the layout is not current. A large design shows what is in view
    // first and lays out the rest in slices. Whether roots still wait.
    bool update_roots(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                      const std::function<bool(NodeId)>& wanted);
    // Whether live roots wait for the layout an earlier `update_roots` left them.
    bool waiting() const { return waiting_; }
    // Lays out for a device of `scale` pixels per CSS pixel: border widths and text metrics snap to its
    // pixels. 2 unless set; a new scale lays every root out again at the next update.
    void set_device_scale(float scale);
    // Forgets what makes updates incremental: the next update recomputes every node of every live root.
    void invalidate();

    const LayoutBox* get(NodeId id) const;
    const Computed* computed(NodeId id) const;
    // The engine as the edit operations read it.
    const ops::LayoutResults& results() const { return results_; }
    bool has_boxes() const { return !boxes_.empty(); }

    // Places `id` and its subtree at origin (ox, oy) under `clip` and `round_clip`, which
    // it may narrow for itself and its descendants.
    void place(const Document& doc, NodeId id, std::optional<Rect>& clip, std::optional<RoundClip>& round_clip,
               TextShaper& shaper, float ox, float oy);
    // The canvas y of the first text baseline in the placed subtree of `id`.
    std::optional<float> first_baseline(const Document& doc, NodeId id) const;

    // The paint list of `id` (paint_order.h), the first furthest back: its children, less those hoisted to
    // a stacking context or positioned ancestor, and those hoisted to it. Valid until the next update or
    // the next change of the document.
    std::span<const NodeId> paint_children(const Document& doc, NodeId id) const;
    const std::unordered_map<NodeId, std::vector<NodeId>>& paint_orders() const { return paint_order_; }
    // The paint list `id` has as the root of a picture of its own, where it stands as a stacking context
    // and holds what its subtree hoists past it.
    std::vector<NodeId> paint_children_alone(const Document& doc, NodeId id) const;
    // The node whose paint list holds `id`: its parent unless it is hoisted.
    std::optional<NodeId> paint_parent(const Document& doc, NodeId id) const;
    const std::unordered_map<NodeId, NodeId>& hoisted() const { return hoisted_; }
    // Whether `node`, listed by `lister`, lies under a node between the two (one is there when `node` is
    // hoisted) that hides its subtree: hidden, display: none, or refused by `refuses`.
    bool hidden_between(const Document& doc, const Node& node, NodeId lister,
                        const std::function<bool(NodeId, const Node&)>& refuses = {}) const;

    // The topmost node at a canvas point within the subtree of `id` (`hit_node`), or within the canvas
    // roots of the current page (`hit_test`); a node that `skip` refuses hides its whole subtree.
    std::optional<NodeId> hit_node(const Document& doc, NodeId id, const std::function<bool(NodeId)>& skip, float x,
                                   float y) const;
    std::optional<NodeId> hit_test(const Document& doc, const std::function<bool(NodeId)>& skip, float x,
                                   float y) const;
    // The children of `parent` (the canvas roots without one) whose border boxes meet `rect`, edges
    // included, hidden and locked nodes left out; descendants are never searched.
    std::vector<NodeId> nodes_in_rect(const Document& doc, std::optional<NodeId> parent, Rect rect) const;

    std::uint64_t generation() const { return generation_; }
    // The nodes whose boxes the updates after generation `since` wrote, moved or dropped, and those whose
    // computed style they rebuilt, oldest update first (a node may come more than once); none when the
    // record no longer reaches back to `since`: a whole walk, an invalidation or a long run of edits since
    // then may have rewritten any box. What the canvas paints again after an edit is found from these.
    std::optional<std::span<const NodeId>> rewritten_since(std::uint64_t since) const;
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
    const std::unordered_map<NodeId, std::vector<PlacedFloat>>& container_floats() const { return container_floats_; }
    const std::unordered_map<NodeId, Point>& float_offsets() const { return float_offsets_; }
    const FloatFix& float_fix() const { return float_fix_; }

    // Writes a fix into the platform styles and text leaves, marks what changed dirty and keeps it;
    // the empty fix gives every corrected node its computed margins, sizes and exclusions back.
    void apply_float_fix(FloatFix fix);

  private:
    // The update of `update` and `update_roots`: every root that needs a layout when `wanted` is empty.
    void update_walk(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                     const std::function<bool(NodeId)>& wanted);
    // The update after edits of nodes and of child lists inside the roots (`changed`, from the document's
    // change record) and moves of canvas roots (`moved`): the changed nodes and what inherits from them
    // recomputed, their roots laid out, only the subtrees whose layout or style changed placed again, and
    // roots that only moved placed again where they stand. False when the changes need the whole walk,
    // which then finishes the update.
    // `relisted`: the nodes whose child lists changed; the nodes those lists gained are mirrored, the
    // subtrees they lost dropped, and placement starts from the parents.
    bool update_changed(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced, std::vector<NodeId> changed,
                        const std::vector<NodeId>& moved, std::vector<NodeId> relisted);
    // Drops the entries and boxes of the subtrees the changed child lists `relisted` lost and that lie
    // under no laid-out node now; `paint_again` receives the parents whose paint lists are built again.
    // False, with nothing changed, where the lists or what left them need the whole walk: boxes out of
    // flow, floats, stand-ins, inline objects.
    bool drop_unlisted(const Document& doc, std::vector<NodeId>& relisted, std::vector<NodeId>& paint_again);
    // Places the subtrees of the roots `roots` again at their canvas positions, keeping their layouts:
    // the update of roots that only moved.
    void place_again(const Document& doc, TextShaper& shaper, const std::vector<NodeId>& roots);
    // The layout passes of the dirty roots, each placing them; with `keep_placed`, subtrees whose layouts,
    // styles, origins and clips are as they were keep their boxes.
    void lay_out_and_place(const Document& doc, TextShaper& shaper, const std::vector<NodeId>& dirty,
                           const std::unordered_set<NodeId>& dirty_set, bool keep_placed);
    // Places the subtrees of `roots` at their canvas positions with their bounds: twice when an inline object
    // was placed before its owner's text.
    void place_roots(const Document& doc, TextShaper& shaper, const std::vector<NodeId>& roots);
    // Marks the restyled nodes, the nodes whose platform layout changed, and their platform ancestors; a
    // node whose layout changed only in its position marks its ancestors alone, as its subtree moves whole.
    void mark_changed_paths(const std::vector<CalcView::Move>& moved);
    // Marks the node and its platform ancestors: a placement that keeps unchanged subtrees goes down to it.
    void mark_path_changed(NodeId id);
    // Can the placed subtree of `id` stay as it is for this placement?
    bool keeps_placement(NodeId id, float ox, float oy, const std::optional<Rect>& clip,
                         const std::optional<RoundClip>& round_clip) const;
    // Notes a rewritten box for `rewritten_since`.
    void log_rewrite(NodeId id) { rewritten_.push_back(id); }
    void remove_stale(const std::unordered_set<NodeId>& touched, const std::unordered_set<NodeId>& visited);
    void drop_float_records(const std::unordered_set<NodeId>& dirty);
    // Lays the dirty roots out whose caches are empty.
    void lay_out_roots(const std::vector<NodeId>& dirty, CalcView& view);
    // Marks dirty the containing block of every box placed from a static position that its parent's flow
    // has moved since (the containing block's cut-off kept its earlier placement); whether there was one.
    bool mark_moved_static_positions();
    CalcMap calc_map() const;
    TableSet table_set() const;
    // Marks dirty the text of every inline object whose kept layouts were dropped.
    void mark_owners_of_changed_objects();
    // `whole`: no descendant keeps its placement.
    void place_at(const Document& doc, NodeId id, std::optional<Rect> clip, std::optional<RoundClip> round_clip,
                  TextShaper& shaper, float ox, float oy, std::size_t depth, bool whole);
    // Places the subtree of `id`, whose layouts and styles are as they were at its last placement, at a
    // new origin or under new clips: its boxes keep what does not depend on where they stand (text
    // layouts, radii) and take new positions, as `place_at` would give them.
    // `reached`: whether the bounds walk reaches `id` (no node above it hides its subtree). A moved box
    // the walk reaches joins its painted bounds here, from its moved children, so that the walk after the
    // placement keeps them.
    void move_at(const Document& doc, NodeId id, std::optional<Rect> clip, std::optional<RoundClip> round_clip,
                 TextShaper& shaper, float ox, float oy, std::size_t depth, bool reached);
    // Does the bounds walk from the canvas root reach `node`: is every node above it laid out and shown?
    bool reached_by_bounds(const Document& doc, const Node& node) const;
    // The children of a box in platform order, with the offsets (text-align share, centring) their origins
    // take inside the box placed at `box`.
    void children_with_offsets(box_layout::NodeId platform, const Computed& c, const LayoutBox& box,
                               std::vector<NodeId>& children, std::vector<Point>& offsets) const;
    std::optional<float> first_baseline_at(const Document& doc, NodeId id, std::size_t depth) const;
    // The float placement of one container's floated children, before they are placed.
    void place_floats(NodeId container, const std::vector<NodeId>& children);
    // A list item's marker, after its children are placed.
    void place_marker(const Document& doc, NodeId id, TextShaper& shaper);
    // The painted bounds of `id` and its laid-out descendants, written into their boxes.
    std::optional<Rect> compute_bounds(const Document& doc, NodeId id);
    std::optional<Rect> compute_bounds_at(const Document& doc, NodeId id, std::size_t depth);
    // The painted bounds of the shown, placed `node` from its own box and its children's bounds (worked out
    // again where they changed), written into its box.
    Rect join_bounds(const Document& doc, const Node& node, const Computed& c, std::size_t depth);
    // `lister`: the node whose paint list holds `id`, none for the node a search starts at.
    std::optional<NodeId> hit_node_at(const Document& doc, NodeId id, std::optional<NodeId> lister,
                                      const std::function<bool(NodeId)>& skip, float x, float y,
                                      std::size_t depth) const;
    // Steps that later passes of the engine fill.
    FloatFix float_pass(const Document& doc, const std::unordered_set<NodeId>& dirty) const;
    FloatFix clean_corrections(const FloatFix& fix, const std::unordered_set<NodeId>& dirty) const;
    // `beside`: the floats each box with its own formatting context must keep out of, gathered from every
    // container whose floats reach it, so that one placement answers all of them.
    void flow_around(const Document& doc, NodeId node, const std::vector<PlacedFloat>& floats, FloatFix& fix,
                     std::unordered_map<NodeId, std::vector<PlacedFloat>>& beside, std::size_t depth) const;
    void keep_beside_floats(const Document& doc, NodeId node, const std::vector<PlacedFloat>& floats,
                            FloatFix& fix) const;
    // The paint lists of the stacking context `context` and of the nodes in it that form none; with
    // `nested`, those of the stacking contexts within it too.
    void build_paint_order(const Document& doc, NodeId context, bool nested);
    // The paint lists again where the nodes `changed` took another paint role.
    void build_paint_order_of_changes(const Document& doc, const std::vector<NodeId>& changed);

    box_layout::Tree tree_;
    std::unordered_map<NodeId, Entry> entries_;
    std::unordered_map<NodeId, LayoutBox> boxes_;
    std::unordered_map<NodeId, std::vector<NodeId>> paint_order_;  // the lists unlike the child lists
    std::unordered_map<NodeId, NodeId> hoisted_;                    // hoisted node → its lister
    std::string default_font_;
    std::unordered_map<NodeId, std::optional<NaturalSize>> natural_sizes_;
    std::unordered_map<std::uint64_t, NodeId> node_of_;  // by `platform_key`
    std::unordered_map<NodeId, std::uint64_t> root_revisions_;
    std::unordered_map<NodeId, std::pair<NodeId, std::size_t>> inline_owners_;
    std::unordered_set<NodeId> placed_;  // the nodes placed in the placement under way
    // The inline objects placed before their owner's text in the placement round under way.
    std::vector<NodeId> objects_before_owner_;
    StandIns stand_ins_;
    std::unordered_map<NodeId, Point> float_offsets_;
    std::unordered_map<NodeId, std::vector<PlacedFloat>> container_floats_;
    FloatFix float_fix_;
    CalcMap calcs_;    // the calc map of the current layout pass, kept between updates
    TableSet tables_;  // the table set likewise
    // While a placement keeps unchanged subtrees: the restyled nodes, the paths from changed nodes up,
    // and the nodes whose painted bounds must be joined again.
    bool keep_placed_ = false;
    std::unordered_set<NodeId> restyled_;
    std::vector<NodeId> relisted_;  // the parents whose child lists changed
    std::unordered_set<NodeId> changed_paths_;
    std::unordered_set<NodeId> bounds_changed_;
    // The counter values of the lists placed in the current pass, by list.
    std::unordered_map<NodeId, std::unordered_map<NodeId, std::int64_t>> marker_values_;
    std::uint64_t seen_revision_ = 0;
    bool waiting_ = false;  // live roots left for a later update
    StyleEnv env_;
    std::uint64_t generation_ = 0;
    // The record behind `rewritten_since`: the rewritten nodes, and where each update's part of them
    // starts with the generation it made; complete for the updates after generation `rewritten_floor_`.
    std::vector<NodeId> rewritten_;
    std::vector<std::pair<std::uint64_t, std::size_t>> rewritten_starts_;
    std::uint64_t rewritten_floor_ = 0;
    std::uint64_t epoch_ = 0;
    UpdateStats last_update_;
    EngineResults results_{*this};
};

}  // namespace design_core
