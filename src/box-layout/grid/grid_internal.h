#pragma once
// What the files of grid layout share: the tracks of an axis, the grid items and the container, and the
// buffers a layout works in.
//
// Tracks are not kept one by one: each axis is a list of segments, runs of a repeated pattern of track
// sizings, split at every line an item starts or ends at. All tracks of one pattern position in a segment
// size alike (every item spanning one of them spans them all), so the sizing algorithm works on "track sets"
// with a multiplicity, and repeat(100000000, 10px) costs a few entries.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "box-layout/grid/explicit_grid.h"
#include "box-layout/grid/placement.h"
#include "box-layout/host.h"
#include "box-layout/scratch.h"

namespace box_layout::grid {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

enum Axis : std::uint8_t { kColumns = 0, kRows = 1 };

// One segment of an axis: `reps` repetitions of a pattern of track sizings, starting at `start_line`.
struct Segment {
    std::int64_t start_line = 0;
    std::int64_t reps = 1;
    std::uint32_t pattern_begin = 0;
    std::uint32_t pattern_len = 1;
    std::size_t first_set = 0;  // its track sets are [first_set, first_set + pattern_len)
    bool auto_fit = false;
    bool occupied = false;   // some item spans it
    bool collapsed = false;  // an empty auto-fit segment (css-grid-2 §7.2.3.2)
    float start = 0;         // position of its first track's start edge, from the content-box start
    float end = 0;           // position of its last track's end edge
    std::int64_t track_count() const { return reps * static_cast<std::int64_t>(pattern_len); }
};

// The tracks of one pattern position in a segment (css-grid-2 §12.4 terms, per track).
struct TrackSet {
    TrackSizing sizing{};                                        // as written
    MinTrackSizing::Kind min_kind = MinTrackSizing::Kind::Auto;  // percentages without a basis become auto
    MaxTrackSizing::Kind max_kind = MaxTrackSizing::Kind::Auto;
    float min_fixed = 0;
    float max_fixed = 0;  // also the fit-content() argument
    float flex = 0;
    float count = 1;  // multiplicity
    std::size_t segment = 0;
    bool collapsed = false;

    float base = 0;
    float limit = 0;
    bool infinitely_growable = false;
    float planned = 0;
    float incurred = 0;
    bool touched = false;
    bool frozen = false;

    bool is_flexible() const { return max_kind == MaxTrackSizing::Kind::Fr; }
    bool has_intrinsic_min() const { return min_kind != MinTrackSizing::Kind::Fixed; }
    bool has_intrinsic_max() const {
        return max_kind == MaxTrackSizing::Kind::Auto || max_kind == MaxTrackSizing::Kind::MinContent ||
               max_kind == MaxTrackSizing::Kind::MaxContent || max_kind == MaxTrackSizing::Kind::FitContent;
    }
    // auto behaves as max-content in the maximums (css-grid-2 §12.5).
    bool has_max_content_max() const {
        return max_kind == MaxTrackSizing::Kind::MaxContent || max_kind == MaxTrackSizing::Kind::Auto ||
               max_kind == MaxTrackSizing::Kind::FitContent;
    }
    bool has_fixed_max() const { return max_kind == MaxTrackSizing::Kind::Fixed; }
};

// What the steps of css-grid-2 §12.5 read of an item in the axis being sized, copied out of the `GridItem`
// so that their passes over many items stay in cache.
struct SpanContribution {
    std::size_t set_begin = 0, set_end = 0;
    std::int64_t tracks = 1;
    float min_content = 0, max_content = 0, minimum = 0;
};

struct GridAxis {
    std::vector<TrackSizing> patterns;
    std::vector<Segment> segments;
    std::vector<TrackSet> sets;
    std::vector<std::size_t> touched;  // the sets with planned increases, in the order first touched
    // segment_at() for the lines [table_first, table_first + size), when the grid's lines are few.
    std::vector<std::uint32_t> segment_table;
    std::int64_t table_first = 0;
    bool item_kinds_current = false;  // the items' crosses_flexible, crosses_auto_min and only_fixed_max
    // Working lists of the intrinsic sizing step, kept to reuse their memory.
    std::vector<SpanContribution> by_span, flexible;
    float gap = 0;
    std::int64_t visible_tracks = 0;  // tracks that are not collapsed
    float leading = 0;                // where the aligned grid starts, from the content-box start

    // The gutters between `tracks` adjacent tracks.
    float gaps_between(std::int64_t tracks) const {
        return tracks > 1 ? gap * static_cast<float>(tracks - 1) : 0.0f;
    }
    // The first segment starting at or after `line`.
    std::size_t segment_at(std::int64_t line) const {
        if (line >= table_first && line - table_first < static_cast<std::int64_t>(segment_table.size()))
            return segment_table[static_cast<std::size_t>(line - table_first)];
        auto it = std::lower_bound(segments.begin(), segments.end(), line,
                                   [](const Segment& s, std::int64_t l) { return s.start_line < l; });
        return static_cast<std::size_t>(it - segments.begin());
    }
    std::int64_t end_line() const {
        return segments.empty() ? 0 : segments.back().start_line + segments.back().track_count();
    }
    void touch(std::size_t set) {
        if (sets[set].touched) return;
        sets[set].touched = true;
        touched.push_back(set);
    }
};

// The parts of a grid item that only some steps read or write, kept apart from `GridItem` so
// that the passes over many items stay in cache.
struct ItemDetails {
    Rect<LengthPercentageAuto> margin;  // as written
    Rect<LengthPercentageAuto> inset;
    SizingFields sizing;  // the size-related part of its style
    BoxEdges edges;       // resolved padding and border
    // How the min-content column contribution of an item whose max-content one is pending was measured: the
    // max-content one is measured the same way.
    std::optional<float> pending_parent_height, pending_known_height;
    float pending_min_content = 0, pending_margins = 0;
};

// One in-flow child: its copied style and the algorithm's state.
struct GridItem {
    NodeId node;
    ItemDetails* details = nullptr;
    Size<bool> auto_size{}, auto_min_size{};  // width, height and min sizes are auto
    bool scroll_container = false;
    bool replaced = false;
    AlignItems justify = AlignItems::Stretch;  // justify-self, `normal` resolved
    AlignItems align = AlignItems::Stretch;    // align-self, `normal` resolved
    bool justify_normal = false;               // justify-self resolved from `normal`
    bool align_normal = false;                 // align-self resolved from `normal`
    bool width_follows_height = false;         // stretched, with content whose width follows its height
    bool ratio_from_area_height = false;       // a ratio gives its width from a height its grid area sets
    std::optional<float> ratio;

    GridArea area;
    std::uint32_t seg_begin[2] = {0, 0}, seg_end[2] = {0, 0};  // segments spanned per axis
    std::uint32_t set_begin[2] = {0, 0}, set_end[2] = {0, 0};
    std::int64_t tracks[2] = {1, 1};
    bool crosses_flexible[2] = {false, false};
    bool crosses_auto_min[2] = {false, false};
    bool only_fixed_max[2] = {false, false};

    // Resolved against the current basis.
    mutable SizeStyles sizes;  // against `sizes_area`, when `sizes_valid`
    mutable OptSize sizes_area;
    mutable bool sizes_valid = false;
    bool sizes_fixed = false;  // no percentage or calc() in the size styles: the area does not matter
    bool edges_fixed = false;  // no percentage or calc() in the margins and padding
    bool edges_valid = false;
    Size<float> pb_sum;
    Rect<float> margin;
    Rect<bool> margin_auto;

    // Outer contributions per axis, for the current sizing pass.
    bool measured[2] = {false, false};
    float min_content[2] = {0, 0}, max_content[2] = {0, 0}, minimum[2] = {0, 0};
    // A max-content column contribution left unmeasured while no sizing step needs it (NaN meanwhile).
    bool max_content_pending = false;
    float baseline_shim = 0;
    float ascent = 0;  // margin-box top to baseline, for baseline alignment in rows

    // Final.
    float width = 0, height = 0;
    Rect<float> used_margin{};
};

struct GridContainer {
    BoxEdges edges;
    Rect<float> pb;
    Size<float> pb_sum;
    OptSize min_size, max_size;  // border box
    OptSize inner;               // content box where definite
    Size<LengthPercentage> gap_style;
    GridAutoFlow flow = GridAutoFlow::Row;
    std::optional<JustifyContent> justify_content;
    std::optional<AlignContent> align_content;
    std::optional<AlignItems> justify_items, align_items;
    bool scroll_container = false;
};

// What a layout leaves of itself for `keep_grid_layout` (patch.h), beside the items and tracks.
struct GridOutcome {
    // Each axis was sized in one pass: the container's width was known, no item's width follows its height,
    // and the rows were not sized again in the resolved height.
    bool single_pass = false;
    GridContainer container;
    Size<float> size;
    // The scrollable overflow of the in-flow items and that of the absolutely positioned children.
    Size<float> items_content, absolute_content;
    std::optional<std::size_t> baseline_item;
    std::optional<float> first_baseline;  // before a scroll container keeps it within its box
};

// The buffers one grid layout works in (see scratch.h).
struct GridScratch {
    std::vector<TemplateComponent> template_columns, template_rows;
    std::vector<TrackSizing> auto_columns, auto_rows;
    ExplicitTracks explicit_columns, explicit_rows;
    std::vector<NodeId> children, absolute_children, hidden_children;
    std::vector<GridItem> items;
    std::vector<ItemDetails> item_details;  // parallel to items
    std::vector<GridPlacement> column_placements, row_placements, absolute_columns, absolute_rows;
    GridPlacementResult placement;
    std::vector<std::int64_t> lines;
    GridAxis columns, rows;
    std::vector<Point<float>> reach;  // each item's far corner (`PlacedItem::reach`)
    GridOutcome outcome;

    bool worth_dropping() const { return mostly_unused(children.size(), children.capacity()); }
};

// The sum of an axis's tracks and gutters.
inline float grid_size(const GridAxis& axis) {
    float sum = axis.gaps_between(axis.visible_tracks);
    for (const TrackSet& t : axis.sets) sum = saturating_add(sum, t.base * t.count);
    return sum;
}
// Where an item's grid area starts in an axis, from the content-box start, and its size there.
inline float area_start(const GridAxis& axis, const GridItem& item, int a) {
    return axis.segments[item.seg_begin[a]].start;
}
inline float area_size(const GridAxis& axis, const GridItem& item, int a) {
    return f32_max(axis.segments[item.seg_end[a] - 1].end - axis.segments[item.seg_begin[a]].start, 0);
}

// Whether the item takes part in baseline alignment in its row. An auto margin in the block axis aligns it
// instead (css-align-3 §6: auto margins come before self-alignment).
// AD-HOC: such an item gives no baseline to the grid either, as in browsers (and in flex layout's rule for
// baseline participation, css-flexbox-1 §8.3).
inline bool in_baseline_alignment(const GridItem& item) {
    return item.align == AlignItems::Baseline && !item.margin_auto.top && !item.margin_auto.bottom;
}

// A request for the size of an item.
inline LayoutInput size_request(RequestedAxis axis, OptSize known, OptSize parent,
                                Size<AvailableSpace> available) {
    LayoutInput in;
    in.run_mode = RunMode::ComputeSize;
    in.sizing_mode = SizingMode::InherentSize;
    in.axis = axis;
    in.known_dimensions = known;
    in.parent_size = parent;
    in.available_space = available;
    return in;
}
// The container's answer from its parts.
inline LayoutOutput grid_output(Size<float> size, Size<float> items_content, Size<float> absolute_content,
                                std::optional<float> first_baseline, bool scroll_container) {
    LayoutOutput output;
    output.size = size;
    output.content_size = {f32_max(items_content.width, absolute_content.width),
                           f32_max(items_content.height, absolute_content.height)};
    output.first_baselines.y = first_baseline;
    // AD-HOC: as in browsers, a scroll container's baseline stays within its border box.
    if (scroll_container && first_baseline)
        output.first_baselines.y = f32_max(f32_min(*first_baseline, size.height), 0);
    return output;
}

}  // namespace box_layout::grid
