#include "box-layout/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "box-layout/absolute.h"
#include "box-layout/check.h"
#include "box-layout/grid_placement.h"
#include "box-layout/grid_tracks.h"
#include "box-layout/scratch.h"

// Grid layout, following css-grid-2 (https://www.w3.org/TR/css-grid-2/): the explicit grid (§7), placement
// (§8), absolutely positioned children (§9), alignment (§10), the grid item sizing rules (§6) and the grid
// sizing algorithm (§12).
//
// Tracks are not kept one by one: each axis is a list of segments, runs of a repeated pattern of track
// sizings, split at every line an item starts or ends at. All tracks of one pattern position in a segment
// size alike (every item spanning one of them spans them all), so the sizing algorithm works on "track sets"
// with a multiplicity, and repeat(100000000, 10px) costs a few entries.

namespace box_layout {

namespace {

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

// What the steps of css-grid-2 §12.5 read of an item in the axis being sized, copied out of the item record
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

// The parts of an in-flow child's record that only some steps read or write, kept apart from `GridItem` so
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

    bool worth_dropping() const { return mostly_unused(children.size(), children.capacity()); }
};

// What a final layout of a large grid keeps so that it can be patched when only a few children change
// (`patch_grid_layout`). The items, with the contributions the track sizing read of them, the tracks and
// the placements live on in the `GridScratch` the layout ran in, kept beside it.
constexpr std::uint32_t kNotAChild = UINT32_MAX, kHiddenChild = UINT32_MAX - 1,
                        kAbsoluteChild = UINT32_MAX - 2;
struct GridRecord {
    // It describes the last final layout, one that can be patched.
    bool current = false;
    LayoutInput input;
    std::uint64_t detached_layouts = 0;  // `Tree::detached_layouts` when it ran
    GridContainer container;
    Size<float> size;
    // The scrollable overflow of the in-flow items, each item's far corner (`PlacedItem::reach`), and that
    // of the absolutely positioned children.
    Size<float> items_content, absolute_content;
    std::vector<Point<float>> reach;
    std::optional<std::size_t> baseline_item;
    std::optional<float> first_baseline;  // before a scroll container keeps it within its box
    // What each child is by its slot index, less `first_index`: its item, kHiddenChild, kAbsoluteChild, or
    // kNotAChild. `indexed`: the children's slot indices lie close enough together for the table, and no
    // child is listed twice (each place it holds would be an item of its own).
    std::uint32_t first_index = 0;
    std::vector<std::uint32_t> kind_of;
    bool indexed = false;

    void index(std::span<const NodeId> children) {
        indexed = false;
        if (children.empty()) return;
        const auto [lo, hi] = std::minmax_element(children.begin(), children.end(),
                                                  [](NodeId a, NodeId b) { return a.index < b.index; });
        const std::size_t range = static_cast<std::size_t>(hi->index - lo->index) + 1;
        if (range > children.size() * 4 + 64) return;
        first_index = lo->index;
        kind_of.assign(range, kNotAChild);
        indexed = true;
    }
    void note(NodeId child, std::uint32_t kind) {
        if (!indexed) return;
        std::uint32_t& k = kind_of[child.index - first_index];
        if (k != kNotAChild) indexed = false;
        k = kind;
    }
};

struct GridState final : LayoutState {
    GridScratch scratch;
    GridRecord record;
};

// Smaller grids lay out again in little time and keep no record.
constexpr std::size_t kRecordedGridChildren = 64;

// What a smaller grid keeps of the columns its last layout sized at a definite width, so that its next
// layout at that width, with nothing in it changed since, takes them as they are: a container is typically
// measured at the width it is then laid out at (a flex item's hypothetical size, a grid item's row
// contribution). Only a layout where no item's width follows its height keeps them: the columns then depend
// on the items' column contributions alone, which depend on the items, and on the tracks and spans
// compared here.
struct SizedColumns final : LayoutState {
    bool valid = false;
    float inner_width = 0, gap = 0;
    std::optional<float> min_inner;
    std::optional<JustifyContent> justify_content;
    std::vector<TrackSizing> patterns;
    std::vector<Segment> segments;  // as sized and positioned
    std::vector<TrackSet> sets;
    std::vector<GridSpan> spans;  // each item's columns
    std::int64_t visible_tracks = 0;
    float leading = 0;
};

LayoutInput size_request(RequestedAxis axis, OptSize known, OptSize parent, Size<AvailableSpace> available) {
    LayoutInput in;
    in.run_mode = RunMode::ComputeSize;
    in.sizing_mode = SizingMode::InherentSize;
    in.axis = axis;
    in.known_dimensions = known;
    in.parent_size = parent;
    in.available_space = available;
    return in;
}

// ---------------------------------------------------------------------------------------------------------
// The axes.

// Sorts line numbers and drops repeats; lines close together are sorted by marking them.
void sort_unique_lines(std::vector<std::int64_t>& lines) {
    if (lines.empty()) return;
    const auto [lo, hi] = std::minmax_element(lines.begin(), lines.end());
    const std::int64_t first = *lo, range = *hi - *lo + 1;
    if (range > static_cast<std::int64_t>(lines.size()) * 4 + 64) {
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return;
    }
    // This function lays nothing out, so one buffer per thread serves every call.
    thread_local std::vector<std::uint8_t> present;
    present.assign(static_cast<std::size_t>(range), 0);
    for (std::int64_t l : lines) present[static_cast<std::size_t>(l - first)] = 1;
    lines.clear();
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (present[i]) lines.push_back(first + static_cast<std::int64_t>(i));
    }
}

// css-grid-2 §7.5 and §7.6: the tracks of one axis of the implicit grid, the explicit tracks with the
// implicit ones before and after them sized by the cycling grid-auto-rows/columns list, as segments split at
// every line in `boundaries`.
// `axis` is rebuilt in place (its buffers are reused); `boundaries` is sorted.
void build_grid_axis(const ExplicitTracks& explicit_tracks, GridSpan implicit,
                     const std::vector<TrackSizing>& auto_tracks, std::vector<std::int64_t>& boundaries,
                     GridAxis& axis) {
    axis.patterns = explicit_tracks.patterns;
    axis.segments.clear();
    axis.sets.clear();
    axis.touched.clear();
    axis.segment_table.clear();
    axis.table_first = 0;
    axis.gap = 0;
    axis.visible_tracks = 0;
    axis.item_kinds_current = false;
    // Unsplit segments; this function lays nothing out, so one buffer per thread serves every call.
    thread_local std::vector<Segment> raw;
    raw.clear();
    // The implicit tracks cycle through the auto list: the first track after the explicit grid takes its
    // first entry, the last track before it its last entry.
    static const TrackSizing kAutoTrack = TrackSizing::auto_();
    const std::span<const TrackSizing> autos = auto_tracks.empty()
                                                   ? std::span<const TrackSizing>(&kAutoTrack, 1)
                                                   : std::span<const TrackSizing>(auto_tracks);
    const auto k = static_cast<std::int64_t>(autos.size());
    const std::int64_t E = explicit_tracks.track_count;
    auto add_implicit = [&](std::int64_t from, std::int64_t to) {
        if (to <= from) return;
        const std::int64_t first = from >= E ? (from - E) % k : ((from % k) + k) % k;
        const auto begin = static_cast<std::uint32_t>(axis.patterns.size());
        for (std::int64_t j = 0; j < k; ++j)
            axis.patterns.push_back(autos[static_cast<std::size_t>((first + j) % k)]);
        const std::int64_t n = to - from;
        if (n / k > 0) raw.push_back(Segment{from, n / k, begin, static_cast<std::uint32_t>(k)});
        if (n % k > 0)
            raw.push_back(Segment{from + (n / k) * k, 1, begin, static_cast<std::uint32_t>(n % k)});
    };
    add_implicit(implicit.start, std::min<std::int64_t>(0, implicit.end));
    std::int64_t line = 0;
    for (const TrackRun& run : explicit_tracks.runs) {
        Segment s{line, run.reps, run.pattern_begin, run.pattern_len};
        s.auto_fit = run.auto_fit;
        raw.push_back(s);
        line += run.track_count();
    }
    add_implicit(std::max<std::int64_t>(E, implicit.start), implicit.end);

    // Split at the boundaries: a piece of a segment is whole repetitions, with partial ones at its ends.
    sort_unique_lines(boundaries);
    for (const Segment& s : raw) {
        const std::int64_t k2 = s.pattern_len;
        auto emit = [&](std::int64_t from, std::int64_t to) {  // track offsets within s
            while (from < to) {
                const std::int64_t phase = from % k2;
                Segment piece = s;
                piece.start_line = s.start_line + from;
                if (phase != 0 || to - from < k2) {
                    const std::int64_t len = std::min(k2 - phase, to - from);
                    piece.pattern_begin = s.pattern_begin + static_cast<std::uint32_t>(phase);
                    piece.pattern_len = static_cast<std::uint32_t>(len);
                    piece.reps = 1;
                    from += len;
                } else {
                    piece.reps = (to - from) / k2;
                    from += piece.reps * k2;
                }
                axis.segments.push_back(piece);
            }
        };
        std::int64_t from = 0;
        const std::int64_t count = s.track_count();
        auto it = std::upper_bound(boundaries.begin(), boundaries.end(), s.start_line);
        for (; it != boundaries.end() && *it < s.start_line + count; ++it) {
            emit(from, *it - s.start_line);
            from = *it - s.start_line;
        }
        emit(from, count);
    }
    for (std::size_t i = 0; i < axis.segments.size(); ++i) {
        Segment& s = axis.segments[i];
        s.first_set = axis.sets.size();
        for (std::uint32_t j = 0; j < s.pattern_len; ++j) {
            TrackSet t;
            t.sizing = axis.patterns[s.pattern_begin + j];
            t.count = static_cast<float>(s.reps);
            t.segment = i;
            axis.sets.push_back(t);
        }
    }
    if (!axis.segments.empty()) {
        const std::int64_t first = axis.segments.front().start_line;
        const std::int64_t lines = axis.end_line() - first + 1;
        if (lines <= static_cast<std::int64_t>(axis.segments.size()) * 4 + 64) {
            axis.table_first = first;
            axis.segment_table.resize(static_cast<std::size_t>(lines));
            std::size_t next = 0;
            for (std::int64_t i = 0; i < lines; ++i) {
                while (next < axis.segments.size() && axis.segments[next].start_line < first + i) ++next;
                axis.segment_table[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(next);
            }
        }
    }
}

// css-grid-2 §7.2.3.2: an auto-fit segment that no item spans collapses; its tracks and their gutters take
// no room. Then the track sizing functions are resolved against `basis` (the content box size of the
// axis): percentages without one behave as auto (css-grid-2 §7.2.1).
void resolve_track_sizing_functions(GridAxis& axis, std::optional<float> basis, CalcResolver& calc) {
    axis.visible_tracks = 0;
    for (Segment& s : axis.segments) {
        s.collapsed = s.auto_fit && !s.occupied;
        if (!s.collapsed) axis.visible_tracks += s.track_count();
    }
    for (TrackSet& t : axis.sets) {
        const MinTrackSizing::Kind old_min = t.min_kind;
        const MaxTrackSizing::Kind old_max = t.max_kind;
        t.collapsed = axis.segments[t.segment].collapsed;
        t.min_kind = t.sizing.min.kind;
        t.max_kind = t.sizing.max.kind;
        t.flex = 0;
        if (t.min_kind == MinTrackSizing::Kind::Fixed) {
            const std::optional<float> v = maybe_resolve(t.sizing.min.fixed, basis, calc);
            if (v)
                t.min_fixed = std::isfinite(*v) && *v > 0 ? *v : 0.0f;
            else
                t.min_kind = MinTrackSizing::Kind::Auto;
        }
        if (t.max_kind == MaxTrackSizing::Kind::Fixed || t.max_kind == MaxTrackSizing::Kind::FitContent) {
            const std::optional<float> v = maybe_resolve(t.sizing.max.fixed, basis, calc);
            if (v) {
                t.max_fixed = std::isfinite(*v) && *v > 0 ? *v : 0.0f;
            } else if (t.max_kind == MaxTrackSizing::Kind::Fixed) {
                t.max_kind = MaxTrackSizing::Kind::Auto;
            } else {
                t.max_fixed = kInfinity;
            }
        }
        if (t.max_kind == MaxTrackSizing::Kind::Fr) {
            t.flex = t.sizing.max.fr >= 0 && std::isfinite(t.sizing.max.fr)
                         ? f32_min(t.sizing.max.fr, 1.0e15f)
                         : 0.0f;
        }
        if (t.collapsed) {
            t.min_kind = MinTrackSizing::Kind::Fixed;
            t.max_kind = MaxTrackSizing::Kind::Fixed;
            t.min_fixed = t.max_fixed = 0;
            t.flex = 0;
        }
        if (t.min_kind != old_min || t.max_kind != old_max) axis.item_kinds_current = false;
    }
}

void note_item_span(GridItem& item, GridAxis& axis, int a) {
    const GridSpan span = a == kColumns ? item.area.column : item.area.row;
    const std::size_t seg_begin = axis.segment_at(span.start), seg_end = axis.segment_at(span.end);
    item.seg_begin[a] = static_cast<std::uint32_t>(seg_begin);
    item.seg_end[a] = static_cast<std::uint32_t>(seg_end);
    item.set_begin[a] = static_cast<std::uint32_t>(axis.segments[seg_begin].first_set);
    item.set_end[a] = static_cast<std::uint32_t>(
        seg_end < axis.segments.size() ? axis.segments[seg_end].first_set : axis.sets.size());
    item.tracks[a] = span.span();
    for (std::size_t s = seg_begin; s < seg_end; ++s) axis.segments[s].occupied = true;
}

// Each item's area from `areas` (in item order) and the segments and sets it spans in both axes. Segment and
// set indices are kept in 32 bits: an axis has at most a few segments per item.
void note_item_spans(std::vector<GridItem>& items, std::span<const GridArea> areas, GridAxis& columns,
                     GridAxis& rows) {
    BOX_LAYOUT_CHECK(columns.sets.size() < UINT32_MAX && rows.sets.size() < UINT32_MAX, "grid track count");
    for (std::size_t i = 0; i < items.size(); ++i) {
        GridItem& item = items[i];
        item.area = areas[i];
        note_item_span(item, columns, kColumns);
        note_item_span(item, rows, kRows);
    }
}

// Which kinds of tracks each item spans; kept until the kinds of the axis's tracks change.
void note_item_track_kinds(std::vector<GridItem>& items, GridAxis& axis, int a) {
    if (axis.item_kinds_current) return;
    axis.item_kinds_current = true;
    for (GridItem& item : items) {
        item.crosses_flexible[a] = item.crosses_auto_min[a] = false;
        item.only_fixed_max[a] = true;
        for (std::size_t i = item.set_begin[a]; i < item.set_end[a]; ++i) {
            const TrackSet& t = axis.sets[i];
            if (t.is_flexible()) item.crosses_flexible[a] = true;
            if (t.min_kind == MinTrackSizing::Kind::Auto) item.crosses_auto_min[a] = true;
            if (!t.has_fixed_max()) item.only_fixed_max[a] = false;
        }
    }
}

float grid_size(const GridAxis& axis) {
    float sum = axis.gaps_between(axis.visible_tracks);
    for (const TrackSet& t : axis.sets) sum += t.base * t.count;
    return sum;
}

// ---------------------------------------------------------------------------------------------------------
// Item sizes.

bool is_stretched(const GridItem& item, int a) {
    const bool auto_size = a == kColumns ? item.auto_size.width : item.auto_size.height;
    const bool auto_margin = a == kColumns ? (item.margin_auto.left || item.margin_auto.right)
                                           : (item.margin_auto.top || item.margin_auto.bottom);
    return (a == kColumns ? item.justify : item.align) == AlignItems::Stretch && auto_size && !auto_margin;
}

// Whether the min-content or max-content width of a box may change once its height is definite: a
// descendant that is replaced or has a preferred aspect ratio takes its height from it (stretched in a flex
// row or a grid row, or through a percentage height), or the box is a wrapping column flex container.
// Descendants of a fixed height, or boxes of a fixed width, shield their content.
bool content_width_follows_height(const Tree& tree, NodeId node, int depth = 8) {
    const BoxStyle& s = tree.style(node);
    const bool column =
        s.flex_direction == FlexDirection::Column || s.flex_direction == FlexDirection::ColumnReverse;
    if (s.display == Display::Flex && column && s.flex_wrap != FlexWrap::NoWrap) return true;
    if (depth == 0) return false;
    for (NodeId child : tree.children(node)) {
        const BoxStyle& cs = tree.style(child);
        if (cs.display == Display::None || cs.position == Position::Absolute) continue;
        const Dimension::Kind h = cs.size.height.kind;
        if (h == Dimension::Kind::Length) continue;
        // NOTE: browsers count a replaced box of a fixed width too, where its height follows this box's: a
        // percentage height, or stretched in a flex row or a grid row.
        if (cs.size.width.kind == Dimension::Kind::Length && !cs.replaced) continue;
        if (s.display == Display::Block && h == Dimension::Kind::Auto) continue;
        // NOTE: browsers size a column flex container's width from its items' widths without flexing them,
        // so an item of an auto height there takes its height from its content, not from the container's.
        if (s.display == Display::Flex && column && h == Dimension::Kind::Auto) continue;
        // A flex item or grid item that its alignment or an auto margin keeps from stretching in its line
        // or row takes its height from its content (css-flexbox-1 §8.1, §8.3; css-grid-2 §6.2: `normal`
        // is start for replaced grid items).
        if (h == Dimension::Kind::Auto) {
            const std::optional<AlignItems> align = cs.align_self ? cs.align_self : s.align_items;
            const bool normal_stretch = s.display == Display::Flex || !cs.replaced;
            if (!(align ? *align == AlignItems::Stretch : normal_stretch) || cs.margin.top.is_auto() ||
                cs.margin.bottom.is_auto())
                continue;
        }
        if (cs.replaced || is_finite_ratio(cs.aspect_ratio)) return true;
        if (content_width_follows_height(tree, child, depth - 1)) return true;
    }
    return false;
}

// The item's margins, padding and border and its size styles against the grid area (css-grid-2 §6.1:
// percentages of margins and padding resolve against the grid area's inline size).
void resolve_item_edges(LayoutHost& host, GridItem& item, std::optional<float> area_width) {
    if (!item.sizes_fixed || !item.edges_fixed) item.sizes_valid = false;
    if (item.edges_fixed && item.edges_valid) return;
    item.edges_valid = true;
    item.details->edges = resolve_box_edges(item.details->sizing, area_width, host);
    item.pb_sum = item.details->edges.padding_border_sum();
    const Rect<std::optional<float>> m = maybe_resolve(item.details->margin, area_width, host);
    item.margin = {finite_or_zero(m.left.value_or(0)), finite_or_zero(m.right.value_or(0)),
                   finite_or_zero(m.top.value_or(0)), finite_or_zero(m.bottom.value_or(0))};
}

// Size styles with the lengths that do not resolve to a finite value absent.
SizeStyles finite_sizes(SizeStyles s) {
    s.size = {finite_or_none(s.size.width), finite_or_none(s.size.height)};
    s.min_size = {finite_or_none(s.min_size.width), finite_or_none(s.min_size.height)};
    s.max_size = {finite_or_none(s.max_size.width), finite_or_none(s.max_size.height)};
    return s;
}

// The item's size styles against a grid area; the last answer is kept, as the same area is asked for many
// times in a pass.
SizeStyles item_sizes(LayoutHost& host, const GridItem& item, OptSize area) {
    if (item.sizes_valid && (item.sizes_fixed || (same_bits(item.sizes_area.width, area.width) &&
                                                  same_bits(item.sizes_area.height, area.height)))) {
        return item.sizes;
    }
    const SizeStyles s = finite_sizes(resolve_size_styles(item.details->sizing, area, item.pb_sum, host));
    item.sizes = s;
    item.sizes_area = area;
    item.sizes_valid = true;
    return s;
}

// The item's size styles against a grid area as written, without the limits its aspect ratio carries over
// from one axis to the other; lengths that do not resolve are absent.
SizeStyles own_size_styles(LayoutHost& host, const GridItem& item, OptSize area) {
    SizingFields own = item.details->sizing;
    own.aspect_ratio.reset();
    return finite_sizes(resolve_size_styles(own, area, item.pb_sum, host));
}

float measure_width(LayoutHost& host, const GridItem& item, AvailableSpace constraint, OptSize parent,
                    std::optional<float> height) {
    const LayoutOutput out =
        host.layout_child(item.node,
                          size_request(RequestedAxis::Horizontal, {std::nullopt, height}, parent,
                                       {constraint, parent.height ? AvailableSpace::definite(*parent.height)
                                                                  : AvailableSpace::max_content()}),
                          nullptr);
    return f32_max(finite_or_zero(out.size.width), item.pb_sum.width);
}

// css-grid-2 §6.2 and css-align-3 §6.1: the border-box width of an item in a grid area `area_w` wide: its
// width, the area less its margins when stretched, or else fit-content within the area.
float item_width_in_area(LayoutHost& host, const GridItem& item, float area_w, std::optional<float> area_h) {
    const OptSize area{area_w, area_h};
    const SizeStyles s = item_sizes(host, item, area);
    const float margins = item.margin.left + item.margin.right;
    float w;
    if (s.size.width) {
        w = *s.size.width;
    } else if (item.ratio && s.size.height && item.justify_normal) {
        // css-grid-2 §6.2: `normal` sizes an item with a preferred aspect ratio as a block-level box, so a
        // definite height gives its width through the ratio (css-sizing-4 §5.1) instead of stretching it.
        w = *width_from_ratio(item.details->sizing,
                              clamp_min_max(*s.size.height, s.min_size.height, s.max_size.height),
                              item.pb_sum);
    } else if (item.ratio && !item.replaced && item.justify_normal && !item.align_normal &&
               is_stretched(item, kRows) && area_h) {
        // An explicit stretch in the block axis wins over a `normal` one in the inline axis: the height is
        // the area's and the ratio gives the width.
        w = *width_from_ratio(item.details->sizing, area_h.value() - item.margin.top - item.margin.bottom,
                              item.pb_sum);
    } else if (is_stretched(item, kColumns)) {
        w = area_w - margins;
        if (item.ratio && item.justify_normal && !item.replaced) {
            // AD-HOC: browsers stretch a `normal` item with a preferred aspect ratio only down to the width
            // its padding and border height gives through the ratio.
            w = f32_max(w, *width_from_ratio(item.details->sizing, item.pb_sum.height, item.pb_sum));
        }
        if (item.ratio && !item.justify_normal) {
            // NOTE: an explicitly stretched width is not limited by min and max heights transferred through
            // the ratio (`normal` is).
            const SizeStyles limits = own_size_styles(host, item, area);
            return f32_max(clamp_min_max(w, limits.min_size.width, limits.max_size.width), item.pb_sum.width);
        }
    } else if (item.ratio && s.size.height) {
        w = *width_from_ratio(item.details->sizing,
                              clamp_min_max(*s.size.height, s.min_size.height, s.max_size.height),
                              item.pb_sum);
    } else if (item.ratio && is_stretched(item, kRows) && area_h && !item.replaced) {
        w = *width_from_ratio(item.details->sizing, area_h.value() - item.margin.top - item.margin.bottom,
                              item.pb_sum);
    } else if (item.replaced && is_stretched(item, kRows) && area_h) {
        // A replaced item stretched in the block axis takes its width from the stretched height.
        const float h = clamp_min_max(*area_h - item.margin.top - item.margin.bottom, s.min_size.height,
                                      s.max_size.height);
        w = measure_width(host, item, AvailableSpace::max_content(), area, f32_max(h, item.pb_sum.height));
    } else {
        // Fit-content within the area. NOTE: an item stretched to a known row height is measured at that
        // height, as browsers do: its content may depend on it (a flex item stretched to the line).
        std::optional<float> stretched_h;
        if (area_h && is_stretched(item, kRows)) {
            stretched_h = f32_max(clamp_min_max(*area_h - item.margin.top - item.margin.bottom,
                                                s.min_size.height, s.max_size.height),
                                  item.pb_sum.height);
        }
        const float min_content = measure_width(host, item, AvailableSpace::min_content(), area, stretched_h);
        const float max_content = measure_width(host, item, AvailableSpace::max_content(), area, stretched_h);
        w = f32_min(f32_max(min_content, area_w - margins), max_content);
    }
    return f32_max(clamp_min_max(w, s.min_size.width, s.max_size.width), item.pb_sum.width);
}

// The border-box height of an item `width` wide in a grid area of height `area_h` (indefinite while the
// rows are sized).
float item_height_in_area(LayoutHost& host, const GridItem& item, float width, float area_w,
                          std::optional<float> area_h) {
    const OptSize area{area_w, area_h};
    const SizeStyles s = item_sizes(host, item, area);
    float h;
    if (s.size.height) {
        h = *s.size.height;
    } else if (area_h && is_stretched(item, kRows) && (!item.ratio || !item.align_normal)) {
        h = *area_h - item.margin.top - item.margin.bottom;
        if (item.ratio) {
            // NOTE: an explicitly stretched height is not limited by min and max widths transferred through
            // the ratio.
            const SizeStyles limits = own_size_styles(host, item, area);
            return f32_max(clamp_min_max(h, limits.min_size.height, limits.max_size.height),
                           item.pb_sum.height);
        }
        // css-grid-2 §6.6: a stretched replaced item does not shrink below its automatic minimum size, the
        // height its natural aspect ratio gives its width, unless it spans only fixed-size rows.
        if (item.replaced && item.auto_min_size.height && !item.scroll_container &&
            item.crosses_auto_min[kRows] && !item.only_fixed_max[kRows] &&
            !(item.tracks[kRows] > 1 && item.crosses_flexible[kRows])) {
            const LayoutOutput out = host.layout_child(
                item.node,
                size_request(RequestedAxis::Vertical, {width, std::nullopt}, area,
                             {AvailableSpace::definite(width), AvailableSpace::definite(*area_h)}),
                nullptr);
            h = f32_max(h, finite_or_zero(out.size.height));
        }
    } else {
        const LayoutOutput out = host.layout_child(
            item.node,
            size_request(RequestedAxis::Vertical, {width, std::nullopt}, area,
                         {AvailableSpace::definite(width),
                          area_h ? AvailableSpace::definite(*area_h) : AvailableSpace::max_content()}),
            nullptr);
        return f32_max(finite_or_zero(out.size.height), item.pb_sum.height);
    }
    return f32_max(clamp_min_max(h, s.min_size.height, s.max_size.height), item.pb_sum.height);
}

// css-grid-2 §6: the record of an in-flow child, copied from its style (`s`, which must not be held across a
// child call) and the container's.
// NOTE: inlined, as it runs once per item in every layout.
[[gnu::always_inline]] inline void fill_item_record(GridItem& item, ItemDetails& details, NodeId node,
                                                    const BoxStyle& s, const GridContainer& c,
                                                    const Tree& tree) {
    item.node = node;
    item.details = &details;
    details.margin = s.margin;
    details.inset = s.inset;
    details.sizing = SizingFields::of(s);
    item.auto_size = {s.size.width.is_auto(), s.size.height.is_auto()};
    item.auto_min_size = {s.min_size.width.is_auto(), s.min_size.height.is_auto()};
    item.scroll_container = s.is_scroll_container();
    item.replaced = s.replaced;
    if (is_finite_ratio(s.aspect_ratio)) item.ratio = s.aspect_ratio;
    auto is_length = [](const Dimension& d) {
        return d.kind == Dimension::Kind::Length || d.kind == Dimension::Kind::Auto;
    };
    item.sizes_fixed = is_length(s.size.width) && is_length(s.size.height) && is_length(s.min_size.width) &&
                       is_length(s.min_size.height) && is_length(s.max_size.width) &&
                       is_length(s.max_size.height);
    auto lp_is_length = [](const LengthPercentage& l) { return l.kind == LengthPercentage::Kind::Length; };
    item.edges_fixed = is_length(s.margin.left) && is_length(s.margin.right) && is_length(s.margin.top) &&
                       is_length(s.margin.bottom) && lp_is_length(s.padding.left) &&
                       lp_is_length(s.padding.right) && lp_is_length(s.padding.top) &&
                       lp_is_length(s.padding.bottom);
    item.margin_auto = {s.margin.left.is_auto(), s.margin.right.is_auto(), s.margin.top.is_auto(),
                        s.margin.bottom.is_auto()};
    // css-grid-2 §6.2 and css-align-3 §6.1: `normal` behaves as stretch for grid items, as start for
    // replaced ones.
    // NOTE: browsers stretch items with a preferred aspect ratio as well; the ratio then sizes the
    // contribution, not the used size.
    const AlignItems normal_inline = item.replaced ? AlignItems::Start : AlignItems::Stretch;
    const AlignItems normal_block = normal_inline;
    item.justify = s.justify_self ? *s.justify_self : c.justify_items.value_or(normal_inline);
    item.justify_normal = !s.justify_self && !c.justify_items;
    item.align = s.align_self ? *s.align_self : c.align_items.value_or(normal_block);
    item.align_normal = !s.align_self && !c.align_items;
    item.width_follows_height = is_stretched(item, kRows) && content_width_follows_height(tree, node);
    // NOTE: browsers count a replaced item of a fixed width too, not a box with a preferred aspect ratio.
    const bool ratio_width = item.replaced || (item.ratio && s.size.width.kind != Dimension::Kind::Length);
    item.ratio_from_area_height = ratio_width && (is_stretched(item, kRows) || !is_length(s.size.height));
}

// The sum of the fixed max track sizing functions of the tracks an item spans, with their gutters, when all
// of them have one.
std::optional<float> fixed_max_limit(const GridAxis& axis, std::size_t set_begin, std::size_t set_end,
                                     std::int64_t tracks, bool with_fit_content) {
    float sum = axis.gaps_between(tracks);
    for (std::size_t i = set_begin; i < set_end; ++i) {
        const TrackSet& t = axis.sets[i];
        if (t.has_fixed_max() || (with_fit_content && t.max_kind == MaxTrackSizing::Kind::FitContent)) {
            sum += t.max_fixed * t.count;
        } else {
            return std::nullopt;
        }
    }
    return sum;
}
std::optional<float> fixed_max_limit(const GridAxis& axis, const GridItem& item, int a,
                                     bool with_fit_content) {
    return fixed_max_limit(axis, item.set_begin[a], item.set_end[a], item.tracks[a], with_fit_content);
}

// css-grid-2 §6.6: the automatic minimum size of an item in an axis, its content-based minimum size when it
// is not a scroll container, spans an auto min track, and spans no flexible track if more than one;
// otherwise 0. `content` is its content size suggestion (border box).
float automatic_minimum_size(const GridItem& item, const GridAxis& axis, int a, const SizeStyles& s,
                             float content) {
    if (item.scroll_container || !item.crosses_auto_min[a] ||
        (item.tracks[a] > 1 && item.crosses_flexible[a])) {
        return 0;
    }
    const std::optional<float> specified = a == kColumns ? s.size.width : s.size.height;
    float result = content;
    if (specified) {
        result = *specified;
    } else if (item.replaced && item.ratio) {
        // The transferred size suggestion.
        const std::optional<float> other = a == kColumns ? s.size.height : s.size.width;
        if (other) {
            const float v = a == kColumns ? *width_from_ratio(item.details->sizing, *other, item.pb_sum)
                                          : *height_from_ratio(item.details->sizing, *other, item.pb_sum);
            result = f32_min(v, content);
        }
    }
    if (auto max = a == kColumns ? s.max_size.width : s.max_size.height) result = f32_min(result, *max);
    // Spanning only fixed max tracks, it is clamped by the stretch fit into their sum.
    if (item.only_fixed_max[a]) {
        const float margins =
            a == kColumns ? item.margin.left + item.margin.right : item.margin.top + item.margin.bottom;
        result = f32_min(result, *fixed_max_limit(axis, item, a, false) - margins);
    }
    return f32_max(result, a == kColumns ? item.pb_sum.width : item.pb_sum.height);
}

// The used minimum size in axis `a` of an item whose preferred size there is automatic, which is its minimum
// contribution there (css-grid-2 §6.6); `basis` resolves the item's percentages.
float used_minimum_size(LayoutHost& host, const GridItem& item, const GridAxis& axis, int a,
                        const SizeStyles& s, float content_size, OptSize basis) {
    if (a == kColumns ? item.auto_min_size.width : item.auto_min_size.height) {
        return automatic_minimum_size(item, axis, a, s, content_size);
    }
    if (item.ratio && !item.replaced) {
        // NOTE: browsers take a given min size as it stands here, without a minimum transferred from the
        // other axis's min size through the ratio.
        const OptSize min = own_size_styles(host, item, basis).min_size;
        return (a == kColumns ? min.width : min.height).value_or(0);
    }
    return (a == kColumns ? s.min_size.width : s.min_size.height).value_or(0);
}

// css-grid-2 §12.5 and CSS Sizing 3 §5.1: the min-content, max-content and minimum contributions of an
// item to the columns (margin boxes).
// `area_h` is the height of the item's grid area once the rows are sized (css-grid-2 §12.1 step 3).
// The max-content column contribution of an item whose measuring was put off.
void measure_pending_max_content(LayoutHost& host, GridItem& item) {
    item.max_content_pending = false;
    const ItemDetails& d = *item.details;
    const float max_content = measure_width(host, item, AvailableSpace::max_content(),
                                            {std::nullopt, d.pending_parent_height}, d.pending_known_height);
    item.max_content[kColumns] = f32_max(max_content, d.pending_min_content) + d.pending_margins;
}

// `need_max_content`: a sizing step may read the max-content contribution; without it, measuring that is put
// off until one does.
void measure_column_contributions(LayoutHost& host, GridItem& item, const GridAxis& columns,
                                  std::optional<float> area_h, bool need_max_content) {
    if (item.measured[kColumns]) {
        if (need_max_content && item.max_content_pending) measure_pending_max_content(host, item);
        return;
    }
    item.measured[kColumns] = true;
    const float margins = item.margin.left + item.margin.right;
    const SizeStyles s = item_sizes(host, item, {std::nullopt, area_h});
    // AD-HOC: a replaced item with a ratio and a definite height contributes the width the ratio gives.
    std::optional<float> ratio_width;
    std::optional<float> height = s.size.height;
    if (!height && area_h && is_stretched(item, kRows))
        height = *area_h - item.margin.top - item.margin.bottom;
    if (item.ratio && height && !s.size.width) {
        ratio_width = clamp_min_max(
            *width_from_ratio(item.details->sizing,
                              clamp_min_max(*height, s.min_size.height, s.max_size.height), item.pb_sum),
            s.min_size.width, s.max_size.width);
    }
    // A replaced item measures its width at the height it is given, through its natural aspect ratio, and so
    // does an item whose content takes its width from that height.
    std::optional<float> known_height;
    if (item.replaced && area_h && height) known_height = height;
    // The stretched height keeps within the item's min and max heights.
    if (item.width_follows_height && area_h && height)
        known_height =
            f32_max(clamp_min_max(*height, s.min_size.height, s.max_size.height), item.pb_sum.height);
    const OptSize parent{std::nullopt, area_h};
    if (item.replaced) ratio_width.reset();
    const float min_content =
        ratio_width ? *ratio_width
                    : measure_width(host, item, AvailableSpace::min_content(), parent, known_height);
    item.min_content[kColumns] = min_content + margins;
    item.max_content_pending = false;
    if (ratio_width || need_max_content) {
        const float max_content =
            ratio_width ? *ratio_width
                        : measure_width(host, item, AvailableSpace::max_content(), parent, known_height);
        item.max_content[kColumns] = f32_max(max_content, min_content) + margins;
    } else {
        item.max_content_pending = true;
        item.details->pending_parent_height = area_h;
        item.details->pending_known_height = known_height;
        item.details->pending_min_content = min_content;
        item.details->pending_margins = margins;
        item.max_content[kColumns] = std::numeric_limits<float>::quiet_NaN();
    }
    // The minimum contribution: with an automatic preferred size, the used minimum size as the size.
    if (s.size.width) {
        item.minimum[kColumns] = item.min_content[kColumns];
    } else {
        float minimum =
            used_minimum_size(host, item, columns, kColumns, s, min_content, {std::nullopt, area_h});
        minimum = f32_max(minimum, item.pb_sum.width);
        item.minimum[kColumns] = minimum + margins;
    }
}

void measure_row_contributions(LayoutHost& host, GridItem& item, const GridAxis& columns,
                               const GridAxis& rows) {
    if (item.measured[kRows]) return;
    item.measured[kRows] = true;
    const float area_w = f32_max(
        columns.segments[item.seg_end[kColumns] - 1].end - columns.segments[item.seg_begin[kColumns]].start,
        0);
    const float width = item_width_in_area(host, item, area_w, std::nullopt);
    const float height = item_height_in_area(host, item, width, area_w, std::nullopt);
    const float margins = item.margin.top + item.margin.bottom;
    const float outer = height + margins + item.baseline_shim;
    item.min_content[kRows] = item.max_content[kRows] = outer;
    const SizeStyles s = item_sizes(host, item, {area_w, std::nullopt});
    if (s.size.height) {
        item.minimum[kRows] = outer;
    } else {
        float minimum = used_minimum_size(host, item, rows, kRows, s, height, {area_w, std::nullopt});
        // AD-HOC: as in browsers, the baseline shim (css-grid-2 §12.5 step 1) raises the min-content and
        // max-content contributions, but the minimum contribution only where it is the content-based
        // minimum (css-grid-2 §6.6), not a given min-height or an automatic minimum of zero (a scroll
        // container, or an item spanning several rows with a flexible one among them).
        const bool shim_minimum = item.auto_min_size.height && !item.scroll_container &&
                                  item.crosses_auto_min[kRows] &&
                                  !(item.crosses_flexible[kRows] && item.tracks[kRows] > 1);
        minimum = f32_max(minimum, item.pb_sum.height);
        item.minimum[kRows] = minimum + margins + (shim_minimum ? item.baseline_shim : 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The track sizing algorithm (css-grid-2 §12.3 to §12.8).

enum class Affects : std::uint8_t { BaseSize, GrowthLimit };

struct SizingPass {
    GridAxis& axis;
    int a;
    AvailableSpace space;  // the available grid space: definite, or indefinite (min-content or max-content)
    std::optional<float> min_inner;
    bool flexible_fill_min = true;  // flexible tracks grow to fill min_inner (css-grid-2 §12.7.1)
};

float affected_size(const TrackSet& t, Affects which) {
    if (which == Affects::BaseSize) return t.base;
    return std::isinf(t.limit) ? t.base : t.limit;
}

// Orders track set indices by `room`, ties in index order (std::sort allocates nothing).
template <typename Room>
void sort_by_room(std::vector<std::size_t>& order, Room room) {
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const float ra = room(a), rb = room(b);
        return ra < rb || (ra == rb && a < b);
    });
}

// Shares `space` over the track sets in `order` as browsers do: in the order of their rooms in all, each set
// takes its tracks' part of the space left, up to its room, and `grow(set, take)` gives it that. `tracks` is
// the number of tracks the sets hold in all. Returns the space left.
template <typename Room, typename Grow>
float share_by_room(GridAxis& axis, std::vector<std::size_t>& order, float tracks, float space, Room room,
                    Grow grow) {
    sort_by_room(order, room);
    for (std::size_t i : order) {
        TrackSet& t = axis.sets[i];
        const float share = tracks == t.count ? space : space * t.count / tracks;
        const float take = f32_min(share, room(i));
        grow(t, take);
        space -= take;
        tracks -= t.count;
    }
    return space;
}

// css-grid-2 §12.5.1: distributing extra space across spanned tracks, for one item. `affected` picks the
// tracks whose size grows, `beyond` those that grow past their limits once every track is frozen. With
// `by_flex`, space goes to flexible tracks in proportion to their flex factors.
template <typename Affected, typename Beyond>
void distribute_extra_space(GridAxis& axis, const SpanContribution& item, float contribution, Affects which,
                            Affected affected, Beyond beyond, bool by_flex, bool fit_content_limited) {
    const std::size_t begin = item.set_begin, end = item.set_end;
    // 1. Find the space to distribute: the size contribution less the spanned tracks' affected sizes
    // (infinite growth limits as base sizes) and the gutters between them.
    float used = axis.gaps_between(item.tracks);
    bool any = false;
    for (std::size_t i = begin; i < end; ++i) {
        const TrackSet& t = axis.sets[i];
        used += affected_size(t, which) * t.count;
        if (affected(t)) any = true;
    }
    if (!any) return;
    // Every affected track takes part in step 3, with a planned increase of 0 when there is nothing to
    // distribute: an infinite growth limit becomes finite all the same.
    for (std::size_t i = begin; i < end; ++i) {
        if (affected(axis.sets[i])) axis.touch(i);
    }
    float space = contribution - used;
    if (!(space > 0)) return;

    float flex_sum = 0;
    if (by_flex) {
        for (std::size_t i = begin; i < end; ++i) {
            if (affected(axis.sets[i])) flex_sum += axis.sets[i].flex * axis.sets[i].count;
        }
    }
    const bool weighted = by_flex && flex_sum > 0;
    auto weight = [&](const TrackSet& t) { return weighted ? t.flex : 1.0f; };
    auto limit_of = [&](const TrackSet& t) {
        // For base sizes the limit is the growth limit. AD-HOC: css-grid-2 §12.5.1 caps it by a fit-content()
        // argument; browsers do not, so a spanning item's space fills a fit-content() track past its argument
        // before any beyond-limits distribution reaches the other tracks.
        if (which == Affects::BaseSize) return t.limit;
        // For growth limits, a finite limit that is not infinitely growable, else the fit-content() argument.
        if (std::isfinite(t.limit) && !t.infinitely_growable) return t.limit;
        if (fit_content_limited && t.max_kind == MaxTrackSizing::Kind::FitContent) {
            return f32_max(t.max_fixed, t.base);
        }
        return kInfinity;
    };
    auto no_limit = [&](const TrackSet& t) {
        if (which == Affects::GrowthLimit && fit_content_limited &&
            t.max_kind == MaxTrackSizing::Kind::FitContent) {
            return f32_max(t.max_fixed, t.base);
        }
        return kInfinity;
    };
    for (std::size_t i = begin; i < end; ++i) {
        TrackSet& t = axis.sets[i];
        t.incurred = 0;
        t.frozen = !affected(t);
    }
    if (end - begin == 1 && !weighted) {
        // NOTE: an item in one track set (most items) takes the steps below without the working list: the
        // set, which is affected, takes the space up to its limit, then what is left beyond it, and the
        // arithmetic is the same as theirs.
        TrackSet& t = axis.sets[begin];
        auto take_up_to = [&](float limit) {
            if (!(t.count > 0) || !(limit - affected_size(t, which) - t.incurred > 0)) return;
            const float take = f32_min(space, (limit - affected_size(t, which) - t.incurred) * t.count);
            t.incurred += take / t.count;
            space -= take;
        };
        take_up_to(limit_of(t));
        if (space > 0) take_up_to(no_limit(t));
        t.planned = f32_max(t.planned, t.incurred);
        return;
    }

    // Shares `space` equally (or by flex factor) among the unfrozen tracks, freezing each at `limit`. Every
    // round freezes at least one set or gives out all the space.
    // AD-HOC: css-grid-2 §12.5.1 step 2 shares the space equally per track; browsers share it over track sets
    // as in maximize_tracks, in the order of their rooms in all, each set taking its tracks' part of the
    // space left, up to its room (grid/sizing/spanning-item-by-track-set.html).
    thread_local std::vector<std::size_t> order;
    auto share_out_by_set = [&](auto limit) {
        order.clear();
        float remaining = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const TrackSet& t = axis.sets[i];
            if (t.frozen || !(t.count > 0)) continue;
            if (!(limit(t) - affected_size(t, which) - t.incurred > 0)) continue;
            order.push_back(i);
            remaining += t.count;
        }
        auto room = [&](std::size_t i) {
            const TrackSet& t = axis.sets[i];
            return (limit(t) - affected_size(t, which) - t.incurred) * t.count;
        };
        space = share_by_room(axis, order, remaining, space, room,
                              [](TrackSet& t, float take) { t.incurred += take / t.count; });
    };
    auto share_out = [&](auto limit) {
        if (!weighted) {
            share_out_by_set(limit);
            return;
        }
        for (std::size_t round = 0; round <= end - begin && space > 0; ++round) {
            float total = 0;
            for (std::size_t i = begin; i < end; ++i) {
                if (!axis.sets[i].frozen) total += weight(axis.sets[i]) * axis.sets[i].count;
            }
            if (!(total > 0)) break;
            const float share = space / total;
            bool froze = false;
            for (std::size_t i = begin; i < end; ++i) {
                TrackSet& t = axis.sets[i];
                if (t.frozen) continue;
                const float room = limit(t) - affected_size(t, which) - t.incurred;
                if (share * weight(t) >= room) {
                    const float take = f32_max(room, 0);
                    t.incurred += take;
                    space -= take * t.count;
                    t.frozen = true;
                    froze = true;
                }
            }
            if (froze) continue;
            for (std::size_t i = begin; i < end; ++i) {
                TrackSet& t = axis.sets[i];
                if (!t.frozen) t.incurred += share * weight(t);
            }
            space = 0;
        }
    };
    // 2.1 Distribute space to base sizes up to limits.
    share_out(limit_of);
    // 2.2 Distribute space beyond limits: to the affected tracks `beyond` picks, else to all affected tracks.
    if (space > 0) {
        bool any_beyond = false;
        for (std::size_t i = begin; i < end; ++i) {
            TrackSet& t = axis.sets[i];
            t.frozen = !(affected(t) && beyond(t));
            if (!t.frozen) any_beyond = true;
        }
        if (!any_beyond) {
            for (std::size_t i = begin; i < end; ++i) axis.sets[i].frozen = !affected(axis.sets[i]);
        }
        share_out(no_limit);
    }
    // 3. Update the tracks' planned increases.
    for (std::size_t i = begin; i < end; ++i) {
        TrackSet& t = axis.sets[i];
        if (!affected(t)) continue;
        t.planned = f32_max(t.planned, t.incurred);
        axis.touch(i);
    }
}

// css-grid-2 §12.5.1 step 4: update the tracks' affected sizes by adding in the planned increases.
void apply_planned_increases(GridAxis& axis, Affects which, bool mark_infinitely_growable) {
    for (std::size_t i : axis.touched) {
        TrackSet& t = axis.sets[i];
        if (which == Affects::BaseSize) {
            t.base += t.planned;
        } else if (std::isinf(t.limit)) {
            t.limit = t.base + t.planned;
            if (mark_infinitely_growable) t.infinitely_growable = true;
        } else {
            t.limit += t.planned;
        }
        t.planned = 0;
        t.touched = false;
    }
    axis.touched.clear();
}

// css-grid-2 §12.4: initialize track sizes.
void initialize_track_sizes(GridAxis& axis) {
    for (TrackSet& t : axis.sets) {
        // A fixed min track sizing function gives the initial base size; an intrinsic one 0.
        t.base = t.min_kind == MinTrackSizing::Kind::Fixed ? t.min_fixed : 0.0f;
        // A fixed max gives the initial growth limit; an intrinsic or flexible one infinity.
        t.limit = t.has_fixed_max() ? t.max_fixed : kInfinity;
        // In all cases, if the growth limit is less than the base size, increase it to match.
        if (t.limit < t.base) t.limit = t.base;
        t.infinitely_growable = false;
        t.planned = t.incurred = 0;
        t.touched = false;
    }
    axis.touched.clear();
}

// css-grid-2 §12.5 step 2 and 3 for one group of items of equal span (or, with `flexible`, step 4 for all
// items that cross flexible tracks).
void increase_sizes_to_accommodate_items(SizingPass& p, std::span<const SpanContribution> group,
                                         bool flexible) {
    GridAxis& axis = p.axis;
    auto only = [&](auto pred) {
        return [pred, flexible](const TrackSet& t) { return (!flexible || t.is_flexible()) && pred(t); };
    };
    auto intrinsic_max = [](const TrackSet& t) { return t.has_intrinsic_max(); };
    auto max_content_max = [](const TrackSet& t) { return t.has_max_content_max(); };
    // One step: each item's contribution distributed over the tracks `affected` picks, then the planned
    // increases applied. NOTE: a step that no track of the axis takes part in changes nothing and is skipped.
    auto step = [&](auto contribution, Affects which, auto affected, auto beyond, bool by_flex,
                    bool fit_content_limited, bool mark_infinitely_growable) {
        if (std::none_of(axis.sets.begin(), axis.sets.end(), affected)) return;
        for (const SpanContribution& item : group) {
            distribute_extra_space(axis, item, contribution(item), which, affected, beyond, by_flex,
                                   fit_content_limited);
        }
        apply_planned_increases(axis, which, mark_infinitely_growable);
    };
    auto minimum = [](const SpanContribution& item) { return item.minimum; };
    auto min_content = [](const SpanContribution& item) { return item.min_content; };
    auto max_content = [](const SpanContribution& item) { return item.max_content; };

    // 1. For intrinsic minimums: the minimum contributions (the limited min-content contributions under an
    // intrinsic sizing constraint) into tracks with an intrinsic min track sizing function.
    // AD-HOC: browsers use the minimum contributions under an intrinsic sizing constraint too (a scroll
    // container adds nothing to a grid's min-content size).
    step(minimum, Affects::BaseSize, only([](const TrackSet& t) { return t.has_intrinsic_min(); }),
         intrinsic_max, flexible, false, false);
    // 2. For content-based minimums: the min-content contributions into min-content and max-content minimums.
    step(min_content, Affects::BaseSize, only([](const TrackSet& t) {
             return t.min_kind == MinTrackSizing::Kind::MinContent ||
                    t.min_kind == MinTrackSizing::Kind::MaxContent;
         }),
         intrinsic_max, flexible, false, false);
    // 3. For max-content minimums: under a max-content constraint, the limited max-content contributions into
    // auto and max-content minimums; in all cases the max-content contributions into max-content minimums.
    // AD-HOC: browsers skip the first part: auto minimums keep their minimum contributions, the maximized
    // growth limits give the max-content size, and flexible tracks take it from the size of an fr
    // (css-grid-2 §12.7.1), so that a 0.5fr track holding a 110px scroll container is 55px wide.
    step(max_content, Affects::BaseSize,
         only([](const TrackSet& t) { return t.min_kind == MinTrackSizing::Kind::MaxContent; }),
         max_content_max, flexible, false, false);
    // 4. If any track's growth limit is now less than its base size, increase it to match.
    for (TrackSet& t : axis.sets) {
        if (t.limit < t.base) t.limit = t.base;
    }
    if (flexible) return;
    // 5. For intrinsic maximums: the min-content contributions into intrinsic max track sizing functions
    // (fit-content() tracks limited by their argument); limits that turn finite here are marked infinitely
    // growable.
    step(min_content, Affects::GrowthLimit, intrinsic_max, intrinsic_max, false, true, true);
    // 6. For max-content maximums: the max-content contributions into max-content maximums, fit-content()
    // tracks limited by their argument.
    step(max_content, Affects::GrowthLimit, max_content_max, max_content_max, false, true, false);
    for (TrackSet& t : axis.sets) t.infinitely_growable = false;
}

// Whether sizing the columns in a definite width reads the item's min-content or max-content width: it
// spans an intrinsic column, and where only auto minimums are intrinsic (with fixed maximums, or flexible
// ones), its minimum contribution is its content-based minimum size (css-grid-2 §6.6, §12.5).
bool width_contribution_measured(const GridItem& item, const GridAxis& columns) {
    bool intrinsic_max = false, content_min = false;
    for (std::size_t i = item.set_begin[kColumns]; i < item.set_end[kColumns]; ++i) {
        const TrackSet& t = columns.sets[i];
        if (t.has_intrinsic_max()) intrinsic_max = true;
        if (t.min_kind == MinTrackSizing::Kind::MinContent || t.min_kind == MinTrackSizing::Kind::MaxContent)
            content_min = true;
    }
    const bool content_minimum = item.crosses_auto_min[kColumns] && item.auto_min_size.width &&
                                 !item.scroll_container &&
                                 (item.tracks[kColumns] == 1 || !item.crosses_flexible[kColumns]);
    return (intrinsic_max && !item.crosses_flexible[kColumns]) || content_min || content_minimum;
}

// css-grid-2 §12.5: resolve intrinsic track sizes.
template <typename Measure>
void resolve_intrinsic_track_sizes(SizingPass& p, std::vector<GridItem>& items, Measure measure) {
    GridAxis& axis = p.axis;
    const int a = p.a;
    // The items that span at least one intrinsically sized track; items in fixed tracks need no measuring.
    std::vector<SpanContribution>& by_span = axis.by_span;
    std::vector<SpanContribution>& flexible = axis.flexible;
    by_span.clear();
    flexible.clear();
    for (GridItem& item : items) {
        bool intrinsic = false;
        // The steps below read the max-content contribution only for these tracks.
        bool max_content_read = false;
        for (std::size_t s = item.set_begin[a]; s < item.set_end[a]; ++s) {
            const TrackSet& t = axis.sets[s];
            if (t.has_intrinsic_min() || t.has_intrinsic_max()) intrinsic = true;
            if (t.min_kind == MinTrackSizing::Kind::MaxContent || t.has_max_content_max())
                max_content_read = true;
        }
        if (!intrinsic) continue;
        measure(item, max_content_read);
        (item.crosses_flexible[a] ? flexible : by_span)
            .push_back({item.set_begin[a], item.set_end[a], item.tracks[a], item.min_content[a],
                        item.max_content[a], item.minimum[a]});
    }
    // 1. Shim baseline-aligned items: done when the row contributions are measured.
    // 2 and 3. Size tracks to fit non-spanning items, then increase sizes to accommodate spanning items
    // crossing content-sized tracks, incrementally for items with greater spans.
    auto by_tracks = [](const SpanContribution& x, const SpanContribution& y) { return x.tracks < y.tracks; };
    if (!std::is_sorted(by_span.begin(), by_span.end(), by_tracks))
        std::stable_sort(by_span.begin(), by_span.end(), by_tracks);
    for (std::size_t g = 0; g < by_span.size();) {
        std::size_t h = g;
        while (h < by_span.size() && by_span[h].tracks == by_span[g].tracks) ++h;
        increase_sizes_to_accommodate_items(p, std::span<const SpanContribution>(by_span).subspan(g, h - g),
                                            false);
        g = h;
    }
    // 4. Increase sizes to accommodate spanning items crossing flexible tracks, all together, into the
    // flexible tracks only.
    if (!flexible.empty()) increase_sizes_to_accommodate_items(p, flexible, true);
    // 5. If any track still has an infinite growth limit, set it to its base size.
    for (TrackSet& t : axis.sets) {
        if (std::isinf(t.limit)) t.limit = t.base;
    }
}

// Shares `free_space` equally among the base sizes of the sets `pick` selects, each up to `limit`.
template <typename Pick, typename Limit>
void grow_base_sizes_equally(GridAxis& axis, float free_space, Pick pick, Limit limit) {
    for (TrackSet& t : axis.sets) t.frozen = !pick(t);
    for (std::size_t round = 0; round <= axis.sets.size() && free_space > 0; ++round) {
        float total = 0;
        for (const TrackSet& t : axis.sets) {
            if (!t.frozen) total += t.count;
        }
        if (!(total > 0)) break;
        const float share = free_space / total;
        bool froze = false;
        for (TrackSet& t : axis.sets) {
            if (t.frozen) continue;
            const float room = limit(t) - t.base;
            if (share >= room) {
                const float take = f32_max(room, 0);
                t.base += take;
                free_space -= take * t.count;
                t.frozen = true;
                froze = true;
            }
        }
        if (froze) continue;
        for (TrackSet& t : axis.sets) {
            if (!t.frozen) t.base += share;
        }
        free_space = 0;
    }
}

// Grows the base sizes of the sets `pick` selects by `free_space`, as browsers share it (see
// maximize_tracks): in the order of each set's room to its growth limits in all, each set takes its tracks'
// equal part of the space left, up to that room. Returns the space left.
template <typename Pick>
float grow_base_sizes_by_set(GridAxis& axis, float free_space, Pick pick) {
    thread_local std::vector<std::size_t> order;
    order.clear();
    float remaining = 0;
    for (std::size_t i = 0; i < axis.sets.size(); ++i) {
        const TrackSet& t = axis.sets[i];
        if (pick(t) && t.count > 0 && t.limit > t.base) {
            order.push_back(i);
            remaining += t.count;
        }
    }
    auto room = [&](std::size_t i) { return (axis.sets[i].limit - axis.sets[i].base) * axis.sets[i].count; };
    return share_by_room(axis, order, remaining, free_space, room,
                         [](TrackSet& t, float take) { t.base += take / t.count; });
}

// css-grid-2 §12.6: maximize tracks. With positive free space, it goes equally to the base sizes up to the
// growth limits; infinite under a max-content constraint, none under a min-content one.
void maximize_tracks(SizingPass& p) {
    GridAxis& axis = p.axis;
    std::optional<float> available = p.space.as_option();
    if (!available && p.space.kind == AvailableSpace::Kind::MinContent) return;
    // AD-HOC: browsers grow the tracks of an indefinite grid to their growth limits even past its max size.
    if (!available) {
        for (TrackSet& t : axis.sets) t.base = f32_max(t.base, t.limit);
        return;
    }
    // AD-HOC: browsers share the free space out over track sets, not tracks: in the order of each set's room
    // to its growth limits in all, a set takes its tracks' equal part of the space left, up to that room, and
    // what it cannot take goes to the sets after it only through their equal parts. With 418 px over a set of
    // three rows with 104 px of room each and a row with 106 px, the three take 312 px and the fourth row
    // 104.5 px, its quarter, not the 106 px the W3C text gives it (grid/sizing/maximize-by-track-set.html).
    // FIXME: browsers' sets are not quite ours: they do not split at absolutely positioned children's lines,
    // and they keep the tracks of one repeat() position in a run of items' lines as one set even when the run
    // ends within a repetition (repeat(2, A B) with an item over three tracks: tracks 1 and 3 share a set).
    const float free_space = *available - grid_size(axis);
    if (free_space > 0) grow_base_sizes_by_set(axis, free_space, [](const TrackSet&) { return true; });
}

// css-grid-2 §12.7.1: find the size of an fr over the sets [begin, end) (`tracks` tracks) filling `space`.
float find_the_size_of_an_fr(GridAxis& axis, std::size_t begin, std::size_t end, std::int64_t tracks,
                             float space) {
    for (std::size_t i = begin; i < end; ++i) axis.sets[i].frozen = !axis.sets[i].is_flexible();
    float hypothetical = 0;
    for (std::size_t round = 0; round <= end - begin; ++round) {
        // Let leftover space be the space to fill minus the base sizes of the non-flexible grid tracks.
        float leftover = space - axis.gaps_between(tracks);
        float flex_sum = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const TrackSet& t = axis.sets[i];
            if (t.frozen)
                leftover -= t.base * t.count;
            else
                flex_sum += t.flex * t.count;
        }
        // Let flex factor sum be the sum of the flex factors of the flexible tracks; if less than 1, 1.
        if (flex_sum < 1) flex_sum = 1;
        hypothetical = leftover / flex_sum;
        // If the product of the hypothetical fr size and a flexible track's flex factor is less than the
        // track's base size, restart treating all such tracks as inflexible.
        // NOTE: a product equal to the base size but for float rounding is not less: sizing the rows again
        // in the height their sum gave must not freeze the track that set the fr size, which can raise
        // the remaining flex factors to 1 and move free space to other tracks.
        bool restart = false;
        for (std::size_t i = begin; i < end; ++i) {
            TrackSet& t = axis.sets[i];
            if (!t.frozen && hypothetical * t.flex < t.base * (1 - 1e-5f)) {
                t.frozen = true;
                restart = true;
            }
        }
        if (!restart) break;
    }
    return f32_max(finite_or_zero(hypothetical), 0);
}

// css-grid-2 §12.7: expand flexible tracks.
template <typename Measure>
void expand_flexible_tracks(SizingPass& p, std::vector<GridItem>& items, Measure measure) {
    GridAxis& axis = p.axis;
    const int a = p.a;
    bool any_flexible = false;
    for (const TrackSet& t : axis.sets) any_flexible |= t.is_flexible();
    if (!any_flexible) return;
    // If the free space is zero or the grid is sized under a min-content constraint, the flex fraction is 0.
    if (p.space.kind == AvailableSpace::Kind::MinContent) return;
    auto fraction_for = [&](float space) {
        return find_the_size_of_an_fr(axis, 0, axis.sets.size(), axis.visible_tracks, space);
    };
    float fraction = 0;
    if (p.space.is_definite()) {
        if (!(p.space.value - grid_size(axis) > 0)) return;
        // Otherwise, if the free space is definite, the flex fraction is the size of an fr filling the
        // available grid space.
        fraction = fraction_for(p.space.value);
    } else {
        // Otherwise the largest of: each flexible track's base size divided by its flex factor (when above
        // 1), and for each item crossing flexible tracks the size of an fr filling its max-content
        // contribution over its tracks.
        for (const TrackSet& t : axis.sets) {
            if (t.is_flexible()) fraction = f32_max(fraction, t.flex > 1 ? t.base / t.flex : t.base);
        }
        for (GridItem& item : items) {
            if (!item.crosses_flexible[a]) continue;
            measure(item, true);
            fraction = f32_max(fraction, find_the_size_of_an_fr(axis, item.set_begin[a], item.set_end[a],
                                                                item.tracks[a], item.max_content[a]));
        }
        // If this fraction makes the grid smaller than the container's min size, redo with that size as the
        // space to fill.
        // AD-HOC: css-grid-2 §12.7.1 redoes it with the max size too when the grid would be larger. Browsers
        // do not: they clamp the container's intrinsic size afterwards, which keeps flex factors summing
        // below 1 from leaving it narrower than its max size (grid/sizing/fr-sum-below-one-max-width.html).
        float size = axis.gaps_between(axis.visible_tracks);
        for (const TrackSet& t : axis.sets)
            size += (t.is_flexible() ? f32_max(t.base, fraction * t.flex) : t.base) * t.count;
        if (p.flexible_fill_min && p.min_inner && size < *p.min_inner) fraction = fraction_for(*p.min_inner);
    }
    // For each flexible track, if the product of the flex fraction and its flex factor is greater than its
    // base size, set its base size to that product.
    for (TrackSet& t : axis.sets) {
        if (t.is_flexible() && fraction * t.flex > t.base) t.base = fraction * t.flex;
    }
}

// css-grid-2 §12.8: stretch auto tracks. With content distribution normal or stretch, positive definite
// free space goes equally to the tracks with an auto max track sizing function (the min size gives the free
// space of an indefinite grid).
// AD-HOC: under a min-content constraint browsers leave the free space at zero, as in maximize_tracks, so the
// min size does not stretch the tracks there (grid/sizing/min-content-stretch-min-width.html).
void expand_stretched_auto_tracks(SizingPass& p, std::optional<AlignContent> distribution) {
    if (distribution && *distribution != AlignContent::Stretch) return;
    if (p.space.kind == AvailableSpace::Kind::MinContent) return;
    std::optional<float> available = p.space.as_option();
    if (!available) available = p.min_inner;
    if (!available) return;
    float free_space = *available - grid_size(p.axis);
    if (!(free_space > 0)) return;
    auto is_auto = [](const TrackSet& t) { return t.max_kind == MaxTrackSizing::Kind::Auto; };
    // AD-HOC: browsers first grow the auto tracks to their growth limits, as in maximize_tracks, and share
    // only what is left equally (grid/sizing/stretch-to-limits-first.html).
    free_space = grow_base_sizes_by_set(p.axis, free_space, is_auto);
    if (!(free_space > 0)) return;
    grow_base_sizes_equally(p.axis, free_space, is_auto, [](const TrackSet&) { return kInfinity; });
}

// css-grid-2 §12.3: the track sizing algorithm for one axis.
template <typename Measure>
void run_track_sizing_algorithm(SizingPass& p, std::vector<GridItem>& items,
                                std::optional<AlignContent> distribution, Measure measure) {
    initialize_track_sizes(p.axis);
    resolve_intrinsic_track_sizes(p, items, measure);
    maximize_tracks(p);
    expand_flexible_tracks(p, items, measure);
    expand_stretched_auto_tracks(p, distribution);
}

// ---------------------------------------------------------------------------------------------------------
// Alignment.

// css-align-3 §5.3 and css-grid-2 §10.5: aligning the grid. The offset of the first track and the extra
// space added to every gutter, for free space `free` over `tracks` tracks. Space distributions fall back to
// start (space-between) and safe center (space-around, space-evenly) when there is no room.
struct Distribution {
    float leading = 0;
    float between = 0;
};

Distribution align_the_grid(std::optional<AlignContent> align, float free, std::int64_t tracks) {
    const float n = static_cast<float>(tracks);
    switch (align.value_or(AlignContent::Start)) {
        case AlignContent::Start:
        case AlignContent::FlexStart:
        case AlignContent::Stretch:
            return {0, 0};
        case AlignContent::End:
        case AlignContent::FlexEnd:
            return {free, 0};
        case AlignContent::Center:
            return {free / 2, 0};
        case AlignContent::SpaceBetween:
            if (free <= 0 || tracks < 2) return {0, 0};
            return {0, free / (n - 1)};
        case AlignContent::SpaceAround:
            if (free <= 0) return {0, 0};
            if (tracks < 1) return {free / 2, 0};
            return {free / n / 2, free / n};
        case AlignContent::SpaceEvenly:
            // AD-HOC: without tracks, browsers still give the one space before the (empty) grid all the
            // free space, placing line 1 at the end edge.
            if (free <= 0) return {0, 0};
            return {free / (n + 1), free / (n + 1)};
    }
    return {0, 0};
}

// The positions of every segment's edges from the content-box start, given the alignment of the grid.
void position_tracks(GridAxis& axis, float inner, std::optional<AlignContent> align) {
    const float free = inner - grid_size(axis);
    const Distribution d = align_the_grid(align, free, axis.visible_tracks);
    const float gap = axis.gap + d.between;
    float cursor = d.leading;
    axis.leading = d.leading;
    bool any_before = false;
    for (Segment& s : axis.segments) {
        if (s.collapsed) {
            // css-grid-2 §7.2.3.2: the gutters around a collapsed track collapse. AD-HOC: as browsers do, its
            // lines sit after the gutter that follows the track before it when they start an area, and at
            // that track's end edge when they end one.
            s.start = any_before ? cursor + gap : cursor;
            s.end = cursor;
            continue;
        }
        if (any_before) cursor += gap;
        s.start = cursor;
        float pattern = 0;
        for (std::uint32_t j = 0; j < s.pattern_len; ++j) pattern += axis.sets[s.first_set + j].base;
        const auto tracks = static_cast<float>(s.track_count());
        cursor += pattern * static_cast<float>(s.reps) + gap * (tracks - 1);
        s.end = cursor;
        any_before = true;
    }
}

float area_start(const GridAxis& axis, const GridItem& item, int a) {
    return axis.segments[item.seg_begin[a]].start;
}
float area_size(const GridAxis& axis, const GridItem& item, int a) {
    return f32_max(axis.segments[item.seg_end[a] - 1].end - axis.segments[item.seg_begin[a]].start, 0);
}

// Whether the item takes part in baseline alignment in its row. An auto margin in the block axis aligns it
// instead (css-align-3 §6: auto margins come before self-alignment).
// AD-HOC: such an item gives no baseline to the grid either, as in browsers (and in flex layout's rule for
// baseline participation, css-flexbox-1 §8.3).
bool in_baseline_alignment(const GridItem& item) {
    return item.align == AlignItems::Baseline && !item.margin_auto.top && !item.margin_auto.bottom;
}

// css-grid-2 §12.5 step 1: shim baseline-aligned items so that their contributions reflect their
// alignment: the items sharing a start row align their baselines, each shifted down by the difference of
// its ascent from the largest.
void shim_baseline_aligned_items(LayoutHost& host, std::vector<GridItem>& items, const GridAxis& columns) {
    std::vector<std::size_t> baseline_items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        GridItem& item = items[i];
        if (!in_baseline_alignment(item)) continue;
        const float area_w = area_size(columns, item, kColumns);
        item.width = item_width_in_area(host, item, area_w, std::nullopt);
        // NOTE: laid out, not only measured: a size-only request lets boxes of decided size inside the item
        // skip their children, and so their baselines.
        LayoutInput request =
            size_request(RequestedAxis::Both, {item.width, std::nullopt}, {area_w, std::nullopt},
                         {AvailableSpace::definite(area_w), AvailableSpace::max_content()});
        request.run_mode = RunMode::PerformLayout;
        const LayoutOutput out = host.layout_child(item.node, request, nullptr);
        const float h = f32_max(finite_or_zero(out.size.height), item.pb_sum.height);
        item.ascent = item.margin.top + (out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : h);
        baseline_items.push_back(i);
    }
    std::stable_sort(baseline_items.begin(), baseline_items.end(), [&](std::size_t x, std::size_t y) {
        return items[x].area.row.start < items[y].area.row.start;
    });
    for (std::size_t g = 0; g < baseline_items.size();) {
        std::size_t h = g;
        // The largest ascent of the group, which may be negative (negative margins).
        float max_ascent = items[baseline_items[g]].ascent;
        while (h < baseline_items.size() &&
               items[baseline_items[h]].area.row.start == items[baseline_items[g]].area.row.start) {
            max_ascent = f32_max(max_ascent, items[baseline_items[h]].ascent);
            ++h;
        }
        for (std::size_t k = g; k < h; ++k)
            items[baseline_items[k]].baseline_shim = max_ascent - items[baseline_items[k]].ascent;
        g = h;
    }
}

// css-align-3 §6.1 and css-grid-2 §10.3, §10.4: the offset of an item's margin box within its grid area,
// and its used margins (auto margins take the free space; with none they are 0).
float align_item_in_area(AlignItems align, float free, float& margin_start, float& margin_end,
                         bool auto_start, bool auto_end) {
    if (auto_start || auto_end) {
        if (free > 0) {
            if (auto_start && auto_end) {
                margin_start += free / 2;
                margin_end += free / 2;
            } else if (auto_start) {
                margin_start += free;
            } else {
                margin_end += free;
            }
        }
        return 0;
    }
    switch (align) {
        case AlignItems::End:
        case AlignItems::FlexEnd:
            return free;
        case AlignItems::Center:
            return free / 2;
        default:
            return 0;
    }
}

// What the final pass learns of one item.
struct PlacedItem {
    // The far corner of its border box and its own visible overflow (CSS Overflow 3 §2.2), NaN when it adds
    // nothing to the container's scrollable overflow.
    Point<float> reach;
    // Its first baseline from the container's border-box top, its border-box bottom without one.
    float baseline = 0;
};

// css-grid-2 §10: the final size and position of an item within its grid area; with `perform`, it is laid
// out there and its layout delivered. `pb`: the container's padding and border.
// NOTE: inlined, as it runs once per item in every layout.
[[gnu::always_inline]] inline PlacedItem place_item_in_area(LayoutHost& host, GridItem& item,
                                                            const GridAxis& columns, const GridAxis& rows,
                                                            const Rect<float>& pb, bool perform) {
    const float area_x = pb.left + area_start(columns, item, kColumns);
    const float area_y = pb.top + area_start(rows, item, kRows);
    const float area_w = area_size(columns, item, kColumns);
    const float area_h = area_size(rows, item, kRows);
    item.width = item_width_in_area(host, item, area_w, area_h);
    item.height = item_height_in_area(host, item, item.width, area_w, area_h);
    item.used_margin = item.margin;
    const float x =
        align_item_in_area(item.justify == AlignItems::Baseline ? AlignItems::Start : item.justify,
                           area_w - item.width - item.margin.left - item.margin.right, item.used_margin.left,
                           item.used_margin.right, item.margin_auto.left, item.margin_auto.right);
    float y;
    if (in_baseline_alignment(item)) {
        y = item.baseline_shim;
    } else {
        y = align_item_in_area(item.align, area_h - item.height - item.margin.top - item.margin.bottom,
                               item.used_margin.top, item.used_margin.bottom, item.margin_auto.top,
                               item.margin_auto.bottom);
    }
    Point<float> location{area_x + x + item.used_margin.left, area_y + y + item.used_margin.top};
    // CSS Position 3 §3.4: a relative offset moves the box without affecting its siblings; left beats
    // right and top beats bottom. Percentages resolve against the grid area.
    const Rect<std::optional<float>> inset{maybe_resolve(item.details->inset.left, area_w, host),
                                           maybe_resolve(item.details->inset.right, area_w, host),
                                           maybe_resolve(item.details->inset.top, area_h, host),
                                           maybe_resolve(item.details->inset.bottom, area_h, host)};
    location.x += finite_or_zero(inset.left ? *inset.left : (inset.right ? -*inset.right : 0.0f));
    location.y += finite_or_zero(inset.top ? *inset.top : (inset.bottom ? -*inset.bottom : 0.0f));

    LayoutOutput out{};
    if (perform) {
        LayoutInput request;
        request.run_mode = RunMode::PerformLayout;
        request.sizing_mode = SizingMode::InherentSize;
        request.axis = RequestedAxis::Both;
        // An item whose height is its content's keeps an auto height, so that its own tracks and
        // percentages inside it behave as for an auto height.
        const bool content_height = !is_stretched(item, kRows) && !item.replaced && !item.ratio &&
                                    !item_sizes(host, item, {area_w, area_h}).size.height;
        request.known_dimensions = {item.width,
                                    content_height ? std::nullopt : std::optional<float>(item.height)};
        request.parent_size = {area_w, area_h};
        request.available_space = {AvailableSpace::definite(area_w), AvailableSpace::definite(area_h)};
        out = host.layout_child(item.node, request, nullptr);

        Layout layout;
        layout.location = location;
        layout.size = {item.width, item.height};
        layout.content_size = out.content_size;
        layout.padding = item.details->edges.padding;
        layout.border = item.details->edges.border;
        layout.margin = item.used_margin;
        host.set_unrounded_layout(item.node, layout);
    }
    PlacedItem placed;
    placed.baseline =
        location.y + (out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : item.height);
    const Size<float> extent{f32_max(item.width, out.content_size.width),
                             f32_max(item.height, out.content_size.height)};
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    placed.reach = extent.width > 0 && extent.height > 0
                       ? Point<float>{location.x + extent.width, location.y + extent.height}
                       : Point<float>{kNone, kNone};
    return placed;
}

// css-grid-2 §9.1: the lines an absolutely positioned child's placement names, as written (a span counts
// from the line on the other side), swapped when reversed; nothing for an auto side.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> absolute_lines(
    const GridPlacement& placement, std::int64_t explicit_tracks) {
    auto line_of = [&](const GridLine& l) -> std::optional<std::int64_t> {
        if (l.kind != GridLine::Kind::Line || l.value == 0) return std::nullopt;
        return l.value > 0 ? l.value - 1 : explicit_tracks + 1 + l.value;
    };
    std::optional<std::int64_t> s = line_of(placement.start), e = line_of(placement.end);
    if (s && !e && placement.end.kind == GridLine::Kind::Span)
        e = *s + std::max<std::int64_t>(placement.end.value, 1);
    if (e && !s && placement.start.kind == GridLine::Kind::Span)
        s = *e - std::max<std::int64_t>(placement.start.value, 1);
    if (s && e && *s > *e) std::swap(s, e);
    // css-grid-2 §8.3.1: a start line equal to the end line removes the end line. AD-HOC: browsers then span
    // one track from the start line, as for a grid item, rather than reaching the padding edge.
    if (s && e && *s == *e) e = *s + 1;
    return {s, e};
}

// css-grid-2 §9.1: the containing block of an absolutely positioned child: the area between the lines its
// grid-placement gives, where they exist, and the padding edges otherwise.
Line<float> absolute_containing_block(const GridPlacement& placement, const GridAxis& axis,
                                      std::int64_t explicit_tracks, std::int64_t implicit_start,
                                      float padding_start, float padding_end, float content_start) {
    // A line outside the implicit grid counts as auto.
    auto [s, e] = absolute_lines(placement, explicit_tracks);
    if (s && (*s < implicit_start || *s > axis.end_line())) s.reset();
    if (e && (*e < implicit_start || *e > axis.end_line())) e.reset();
    auto position = [&](std::int64_t line, bool end_side) {
        const std::size_t i = axis.segment_at(line);
        if (end_side) {
            if (i == 0)
                return content_start + (axis.segments.empty() ? axis.leading : axis.segments[0].start);
            return content_start + axis.segments[i - 1].end;
        }
        if (i >= axis.segments.size())
            return content_start + (axis.segments.empty() ? axis.leading : axis.segments.back().end);
        return content_start + axis.segments[i].start;
    };
    return {s ? position(*s, false) : padding_start, e ? position(*e, true) : padding_end};
}

// The container's answer from its parts.
LayoutOutput grid_output(Size<float> size, Size<float> items_content, Size<float> absolute_content,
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

// Whether `kept` holds the columns that sizing `columns` at `inner_width` would give.
bool same_columns_to_size(const SizedColumns& kept, const GridAxis& columns,
                          const std::vector<GridItem>& items, float inner_width, OptSize min_inner,
                          std::optional<JustifyContent> justify_content) {
    if (!kept.valid || !same_bits(kept.inner_width, inner_width) || !same_bits(kept.gap, columns.gap) ||
        !same_bits(kept.min_inner, min_inner.width) || kept.justify_content != justify_content ||
        kept.patterns != columns.patterns || kept.segments.size() != columns.segments.size() ||
        kept.sets.size() != columns.sets.size() || kept.spans.size() != items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < columns.segments.size(); ++i) {
        const Segment &a = kept.segments[i], &b = columns.segments[i];
        if (a.start_line != b.start_line || a.reps != b.reps || a.pattern_begin != b.pattern_begin ||
            a.pattern_len != b.pattern_len || a.first_set != b.first_set || a.auto_fit != b.auto_fit ||
            a.occupied != b.occupied) {
            return false;
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!(kept.spans[i] == items[i].area.column)) return false;
    }
    return true;
}

void keep_sized_columns(SizedColumns& kept, const GridAxis& columns, const std::vector<GridItem>& items,
                        float inner_width, OptSize min_inner, std::optional<JustifyContent> justify_content) {
    kept.valid = true;
    kept.inner_width = inner_width;
    kept.gap = columns.gap;
    kept.min_inner = min_inner.width;
    kept.justify_content = justify_content;
    kept.patterns = columns.patterns;
    kept.segments = columns.segments;
    kept.sets = columns.sets;
    kept.spans.clear();
    for (const GridItem& item : items) kept.spans.push_back(item.area.column);
    kept.visible_tracks = columns.visible_tracks;
    kept.leading = columns.leading;
}

// The grid layout algorithm, in `scratch`. With `keep`, a final layout also leaves there what patching it
// needs (`patch_grid_layout`).
LayoutOutput lay_out_grid(LayoutHost& host, NodeId node, const LayoutInput& input, GridScratch& scratch,
                          GridRecord* keep, SizedColumns* sized_columns) {
    Tree& tree = host.tree();
    // The container's own style, copied: child calls may rewrite it.
    GridContainer c;
    std::vector<NodeId>& children = scratch.children;
    OptSize known = input.known_dimensions;
    Rect<float> margin{};
    std::optional<float> aspect_ratio;
    BoxSizing box_sizing = BoxSizing::BorderBox;
    OptSize repeat_min, repeat_max;
    OptSize content_min;
    {
        const BoxStyle& style = tree.style(node);
        c.edges = resolve_box_edges(style, input.parent_size.width, host);
        c.pb = c.edges.padding_border();
        c.pb_sum = c.edges.padding_border_sum();
        const Rect<float> m = resolve_or_zero(style.margin, input.parent_size.width, host);
        margin = {finite_or_zero(m.left), finite_or_zero(m.right), finite_or_zero(m.top),
                  finite_or_zero(m.bottom)};
        c.gap_style = style.gap;
        scratch.template_columns = style.grid_template_columns;
        scratch.template_rows = style.grid_template_rows;
        scratch.auto_columns = style.grid_auto_columns;
        scratch.auto_rows = style.grid_auto_rows;
        c.flow = style.grid_auto_flow;
        c.justify_content = style.justify_content;
        c.align_content = style.align_content;
        c.justify_items = style.justify_items;
        c.align_items = style.align_items;
        c.scroll_container = style.is_scroll_container();
        // The repetition count of auto repeats follows the min and max sizes even when a caller measures the
        // content size.
        {
            const SizeStyles sizes = resolve_size_styles(style, input.parent_size, c.pb_sum, host);
            repeat_min = {finite_or_none(sizes.min_size.width), finite_or_none(sizes.min_size.height)};
            repeat_max = {finite_or_none(sizes.max_size.width), finite_or_none(sizes.max_size.height)};
        }
        if (input.sizing_mode == SizingMode::InherentSize) {
            resolve_container_size(style, input, c.pb_sum, margin, host, c.min_size, c.max_size, known);
            aspect_ratio = style.aspect_ratio;
            box_sizing = style.box_sizing;
        } else {
            // AD-HOC: a measure of the content size (a flex item's flex base size) still stretches the auto
            // tracks to a min size that is a length, as browsers do, but not the flexible ones; a percentage
            // min height counts as indefinite there (grid/sizing/content-height-min-height.html,
            // grid/sizing/content-width-min-width.html).
            content_min = resolve_size_styles(style, {input.parent_size.width, std::nullopt}, c.pb_sum, host)
                              .min_size;
        }
        const std::span<const NodeId> list = tree.children(node);
        children.assign(list.begin(), list.end());
    }
    if (known.width) known.width = f32_max(*known.width, c.pb_sum.width);
    if (known.height) known.height = f32_max(*known.height, c.pb_sum.height);
    // A box with a preferred aspect ratio takes its auto height from its width.
    if (is_finite_ratio(aspect_ratio) && known.width && !known.height) {
        const float r = *aspect_ratio;
        known.height = box_sizing == BoxSizing::BorderBox
                           ? *known.width / r
                           : (*known.width - c.pb_sum.width) / r + c.pb_sum.height;
        known.height =
            f32_max(clamp_min_max(*known.height, c.min_size.height, c.max_size.height), c.pb_sum.height);
    }
    if (input.run_mode == RunMode::ComputeSize && known.width && known.height) {
        return LayoutOutput::from_size({*known.width, *known.height});
    }
    // css-flexbox-1 §9.8: a known height the caller marks as not definite (the flexed height of an item of an
    // auto-height column container) is the container's height, but the tracks are sized as for an auto
    // height first: percentage rows and gaps resolve against it only when the rows are sized again in it.
    std::optional<float> indefinite_height;
    if (known.height && input.known_indefinite.height) {
        indefinite_height = known.height;
        known.height.reset();
    }
    c.inner = {inner_of(known.width, c.pb_sum.width), inner_of(known.height, c.pb_sum.height)};
    const OptSize min_inner{
        maybe_sub(c.min_size.width ? c.min_size.width : content_min.width, c.pb_sum.width),
        maybe_sub(c.min_size.height ? c.min_size.height : content_min.height, c.pb_sum.height)};

    // css-grid-2 §6: in-flow children become grid items; absolutely positioned and display: none children
    // are set aside.
    std::vector<GridItem>& items = scratch.items;
    std::vector<NodeId>& absolute_children = scratch.absolute_children;
    std::vector<NodeId>& hidden_children = scratch.hidden_children;
    std::vector<ItemDetails>& item_details = scratch.item_details;
    std::vector<GridPlacement>& column_placements = scratch.column_placements;
    std::vector<GridPlacement>& row_placements = scratch.row_placements;
    items.clear();
    item_details.clear();
    column_placements.clear();
    row_placements.clear();
    absolute_children.clear();
    hidden_children.clear();
    // Whether some item is baseline-aligned in its row, and whether some item's width may follow its row
    // height (the column and row sizes are resolved again for those).
    bool any_baseline = false, resized_by_ratio = false;
    // Reserved so that no growth moves a record after its item points at it.
    items.reserve(children.size());
    item_details.reserve(children.size());
    if (keep) {
        keep->current = false;
        keep->detached_layouts = tree.detached_layouts();
        keep->index(children);
    }
    for (NodeId child : children) {
        const BoxStyle& s = tree.style(child);
        if (s.display == Display::None) {
            hidden_children.push_back(child);
            if (keep) keep->note(child, kHiddenChild);
            continue;
        }
        if (s.position == Position::Absolute) {
            absolute_children.push_back(child);
            if (keep) keep->note(child, kAbsoluteChild);
            continue;
        }
        if (keep) keep->note(child, static_cast<std::uint32_t>(items.size()));
        GridItem& item = items.emplace_back();
        ItemDetails& details = item_details.emplace_back();
        column_placements.push_back(s.grid_column);
        row_placements.push_back(s.grid_row);
        fill_item_record(item, details, child, s, c, tree);
        any_baseline = any_baseline || item.align == AlignItems::Baseline;
        resized_by_ratio = resized_by_ratio || item.ratio || item.replaced || item.width_follows_height;
    }

    // css-grid-2 §10.1: gutters. Percentages resolve against the content box, as 0 while it is indefinite.
    const float column_gap = sanitize_non_negative(resolve_or_zero(c.gap_style.width, c.inner.width, host));
    const float row_gap = sanitize_non_negative(resolve_or_zero(c.gap_style.height, c.inner.height, host));

    // css-grid-2 §7.2: the explicit grid.
    auto inner_limit = [](std::optional<float> v, float pb) {
        return v ? std::optional<float>(f32_max(*v - pb, 0)) : v;
    };
    ExplicitTracks& explicit_columns = scratch.explicit_columns;
    ExplicitTracks& explicit_rows = scratch.explicit_rows;
    expand_track_list(scratch.template_columns,
                      {c.inner.width, inner_limit(repeat_max.width, c.pb_sum.width),
                       inner_limit(repeat_min.width, c.pb_sum.width)},
                      column_gap, host, explicit_columns);
    expand_track_list(scratch.template_rows,
                      {c.inner.height, inner_limit(repeat_max.height, c.pb_sum.height),
                       inner_limit(repeat_min.height, c.pb_sum.height)},
                      row_gap, host, explicit_rows);

    // css-grid-2 §8: placement.
    GridPlacementResult& placement = scratch.placement;
    place_grid_items(column_placements, row_placements, explicit_columns.track_count,
                     explicit_rows.track_count, c.flow, placement);

    // Absolutely positioned children's lines split the tracks too.
    std::vector<GridPlacement>& absolute_columns = scratch.absolute_columns;
    std::vector<GridPlacement>& absolute_rows = scratch.absolute_rows;
    absolute_columns.clear();
    absolute_rows.clear();
    for (NodeId child : absolute_children) {
        absolute_columns.push_back(tree.style(child).grid_column);
        absolute_rows.push_back(tree.style(child).grid_row);
    }
    auto boundaries_of = [&](int a, const ExplicitTracks& ex,
                             GridSpan implicit) -> std::vector<std::int64_t>& {
        std::vector<std::int64_t>& lines = scratch.lines;
        lines.clear();
        for (const GridArea& area : placement.areas) {
            const GridSpan s = a == kColumns ? area.column : area.row;
            lines.push_back(s.start);
            lines.push_back(s.end);
        }
        const auto& abs = a == kColumns ? absolute_columns : absolute_rows;
        for (const GridPlacement& p : abs) {
            const auto [start, end] = absolute_lines(p, ex.track_count);
            for (const std::optional<std::int64_t>& line : {start, end}) {
                if (line && *line > implicit.start && *line < implicit.end) lines.push_back(*line);
            }
        }
        return lines;
    };
    GridAxis& columns = scratch.columns;
    GridAxis& rows = scratch.rows;
    build_grid_axis(explicit_columns, placement.columns, scratch.auto_columns,
                    boundaries_of(kColumns, explicit_columns, placement.columns), columns);
    build_grid_axis(explicit_rows, placement.rows, scratch.auto_rows,
                    boundaries_of(kRows, explicit_rows, placement.rows), rows);
    columns.gap = column_gap;
    rows.gap = row_gap;
    note_item_spans(items, placement.areas, columns, rows);

    // css-grid-2 §12.1 step 1: resolve the sizes of the grid columns. `rows_known` re-measures the items
    // whose widths follow their heights (a preferred aspect ratio, or such content) at the heights of their
    // grid areas.
    auto size_columns = [&](AvailableSpace space, std::optional<float> basis, bool rows_known) {
        resolve_track_sizing_functions(columns, basis, host);
        note_item_track_kinds(items, columns, kColumns);
        for (GridItem& item : items) {
            if (!rows_known || item.ratio || item.replaced || item.width_follows_height)
                item.measured[kColumns] = false;
            resolve_item_edges(host, item, std::nullopt);
        }
        SizingPass pass{columns, kColumns, space, min_inner.width};
        // A measure of the content width stretches the auto columns to the min width, not the flexible ones.
        pass.flexible_fill_min = input.sizing_mode == SizingMode::InherentSize;
        run_track_sizing_algorithm(
            pass, items, c.justify_content, [&](GridItem& item, bool need_max_content) {
                // css-grid-2 §12.1 step 1: before the rows are sized, rows with a fixed max track sizing
                // function count as that size for items whose width follows their height, through a ratio
                // or through their content.
                std::optional<float> area_h;
                if (rows_known)
                    area_h = area_size(rows, item, kRows);
                else if (item.replaced || item.ratio || item.width_follows_height)
                    area_h = fixed_max_limit(rows, item, kRows, false);
                measure_column_contributions(host, item, columns, area_h, need_max_content);
            });
    };

    resolve_track_sizing_functions(rows, c.inner.height, host);
    note_item_track_kinds(items, rows, kRows);

    // css-grid-2 §12.1 step 2: resolve the sizes of the grid rows, the items' heights measured at their
    // widths in the columns. `basis` resolves percentage rows.
    auto size_rows = [&](std::optional<float> basis, std::optional<float> available,
                         bool flexible_fill_min = true) {
        resolve_track_sizing_functions(rows, basis, host);
        note_item_track_kinds(items, rows, kRows);
        for (GridItem& item : items) {
            item.measured[kRows] = false;
            item.baseline_shim = 0;
            resolve_item_edges(host, item, area_size(columns, item, kColumns));
        }
        if (any_baseline) shim_baseline_aligned_items(host, items, columns);
        // The rows of a grid whose height is not definite are sized as for an indefinite available space,
        // which is no intrinsic sizing constraint unless the caller asks for its min-content height.
        const bool min_content = input.available_space.height.kind == AvailableSpace::Kind::MinContent;
        const AvailableSpace row_space = available     ? AvailableSpace::definite(*available)
                                         : min_content ? AvailableSpace::min_content()
                                                       : AvailableSpace::max_content();
        // AD-HOC: css-grid-2 §12.7.1 keeps flexible rows of an indefinite height within the max height;
        // browsers measure steps 3 and 4 at the rows found without it, and the rows are sized again in the
        // clamped height below.
        SizingPass pass{rows, kRows, row_space, min_inner.height};
        pass.flexible_fill_min = flexible_fill_min;
        run_track_sizing_algorithm(pass, items, c.align_content, [&](GridItem& item, bool) {
            measure_row_contributions(host, item, columns, rows);
        });
    };
    // css-grid-2 §12.2 and CSS Sizing 3 §5: the container's min-content and max-content widths are the
    // column sizes under those constraints, measured again at the row sizes as in steps 3 and 4 when items'
    // widths follow their heights.
    const bool intrinsic_width = !known.width;
    if (!known.width) {
        const AvailableSpace constraint = input.available_space.width;
        auto intrinsic = [&](AvailableSpace k) {
            size_columns(k, std::nullopt, false);
            if (resized_by_ratio) {
                position_tracks(columns, grid_size(columns), c.justify_content);
                // AD-HOC: browsers measure the intrinsic widths at flexible rows that an indefinite height
                // does not grow to the min height (auto rows still stretch to it).
                size_rows(c.inner.height, c.inner.height, false);
                position_tracks(rows, c.inner.height.value_or(grid_size(rows)), c.align_content);
                size_columns(k, std::nullopt, true);
            }
            return grid_size(columns);
        };
        float inner_w;
        if (constraint.is_definite()) {
            const float min_content = intrinsic(AvailableSpace::min_content());
            const float max_content = intrinsic(AvailableSpace::max_content());
            const float available = constraint.value - margin.left - margin.right - c.pb_sum.width;
            inner_w = f32_min(f32_max(min_content, available), max_content);
        } else {
            inner_w = intrinsic(constraint);
        }
        known.width = f32_max(clamp_min_max(inner_w + c.pb_sum.width, c.min_size.width, c.max_size.width),
                              c.pb_sum.width);
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal) {
            return LayoutOutput::from_size({*known.width, known.height.value_or(c.pb_sum.height)});
        }
        c.inner.width = f32_max(*known.width - c.pb_sum.width, 0);
        columns.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.width, c.inner.width, host));
    }
    // NOTE: a size-only answer carries the size alone (host.cpp), so once both sizes are known the rest of
    // the layout has nothing to add to it.
    if (input.run_mode == RunMode::ComputeSize && known.height) {
        return LayoutOutput::from_size({*known.width, *known.height});
    }
    const float inner_w = *c.inner.width;
    if (sized_columns && resized_by_ratio) sized_columns->valid = false;
    if (sized_columns && !resized_by_ratio &&
        same_columns_to_size(*sized_columns, columns, items, inner_w, min_inner, c.justify_content)) {
        // What sizing them would do to the columns and items, but measuring.
        resolve_track_sizing_functions(columns, inner_w, host);
        columns.segments = sized_columns->segments;
        columns.sets = sized_columns->sets;
        columns.visible_tracks = sized_columns->visible_tracks;
        columns.leading = sized_columns->leading;
        columns.item_kinds_current = false;
        note_item_track_kinds(items, columns, kColumns);
        for (GridItem& item : items) resolve_item_edges(host, item, std::nullopt);
    } else {
        size_columns(AvailableSpace::definite(inner_w), inner_w, false);
        position_tracks(columns, inner_w, c.justify_content);
        if (sized_columns && !resized_by_ratio)
            keep_sized_columns(*sized_columns, columns, items, inner_w, min_inner, c.justify_content);
    }

    // AD-HOC: steps 3 and 4 measure the items at flexible rows that an indefinite height does not grow to the
    // min height either (auto rows still stretch to it); the min height only clamps the auto height
    // (grid/sizing/ratio-flexible-rows-min-height.html).
    size_rows(c.inner.height, c.inner.height, false);

    // The rows' sum from step 2 gives an auto height (below), unless the caller told it.
    const float first_rows_size = grid_size(rows);
    const float auto_height = indefinite_height.value_or(
        f32_max(clamp_min_max(first_rows_size + c.pb_sum.height, c.min_size.height, c.max_size.height),
                c.pb_sum.height));
    // The auto height does not depend on steps 3 and 4, nor on anything after them.
    if (input.run_mode == RunMode::ComputeSize) return LayoutOutput::from_size({*known.width, auto_height});
    // css-grid-2 §12.1 steps 3 and 4: when items with a preferred or natural aspect ratio, or with content
    // that has one, take their widths from the row sizes, re-resolve the columns with their new
    // contributions, then the rows, once.
    // AD-HOC: when the width an item contributes to an intrinsic column follows the height its grid area
    // gives it (a stretched replaced item in an auto column, not one in fixed columns or in more than one
    // column with a flexible one; or a stretched item of an auto or percentage width around content that
    // takes its width from that height, such as a grid around a stretched box with an aspect ratio; and only
    // where the column reads more of it than a minimum that is not content-based), browsers resolve an auto
    // height from the rows of step 2 first, clamped by the min and max heights, and size the rows of step 4
    // in that definite height: a max height then keeps intrinsic rows from growing past it, as css-grid-2
    // §12.6 asks (grid/sizing/max-height-rows-again.html, grid/sizing/max-height-rows-content-ratio.html).
    bool rows_in_resolved_height = false;
    if (resized_by_ratio) {
        // The row sizes and alignment of step 2 give the grid areas' heights.
        position_tracks(rows, c.inner.height.value_or(grid_size(rows)), c.align_content);
        size_columns(AvailableSpace::definite(inner_w), inner_w, true);
        position_tracks(columns, inner_w, c.justify_content);
        std::optional<float> height = c.inner.height;
        if (!height && std::any_of(items.begin(), items.end(), [&](const GridItem& item) {
                // NOTE: browsers leave out an item whose rows all have a fixed max track sizing function,
                // a grid area height step 1 could tell (grid/sizing/max-height-rows-fixed-row.html).
                // A percentage width is indefinite while the columns are sized (css-grid-2 §6.1).
                const bool fixed_width = item.details->sizing.size.width.kind == Dimension::Kind::Length;
                return (item.ratio_from_area_height || (item.width_follows_height && !fixed_width)) &&
                       width_contribution_measured(item, columns) &&
                       !fixed_max_limit(rows, item, kRows, false);
            })) {
            height = f32_max(auto_height - c.pb_sum.height, 0);
            rows.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.height, *height, host));
            rows_in_resolved_height = true;
        }
        size_rows(height, height);
    }

    bool rows_sized_again = false;
    // The container's height: definite, told as not definite, or the rows' sum clamped by the min and max
    // heights.
    // AD-HOC: browsers take an auto height from the rows of step 2, before steps 3 and 4 resize them.
    if (!known.height) {
        known.height = auto_height;
        // css-grid-2 §7.2.1 and §10.1: percentage rows and gaps, treated as auto and 0 for the height,
        // resolve against it for the layout, and the rows are sized again in that definite height.
        const bool percent_rows = std::any_of(rows.sets.begin(), rows.sets.end(), [](const TrackSet& t) {
            const bool min_percent = t.sizing.min.kind == MinTrackSizing::Kind::Fixed &&
                                     t.sizing.min.fixed.kind != LengthPercentage::Kind::Length;
            const bool max_percent = (t.sizing.max.kind == MaxTrackSizing::Kind::Fixed ||
                                      t.sizing.max.kind == MaxTrackSizing::Kind::FitContent) &&
                                     t.sizing.max.fixed.kind != LengthPercentage::Kind::Length;
            return min_percent || max_percent;
        });
        const bool percent_gap = c.gap_style.height.kind != LengthPercentage::Kind::Length;
        // NOTE: browsers size flexible rows again in the resulting height too (a flex factor sum below 1
        // then leaves room that auto rows take).
        const bool flexible_rows = std::any_of(rows.sets.begin(), rows.sets.end(),
                                               [](const TrackSet& t) { return t.is_flexible(); });
        // css-grid-2 §12.8: rows that steps 3 and 4 resized are stretched again to the height of step 2.
        const bool resized_rows = resized_by_ratio && grid_size(rows) != first_rows_size;
        // A height told as not definite that is the rows' own sum (an item neither grown nor shrunk) gives
        // them back as they are.
        const bool told_other_height =
            indefinite_height && !same_bits(*indefinite_height, first_rows_size + c.pb_sum.height);
        if (!rows_in_resolved_height &&
            (told_other_height || percent_rows || percent_gap || flexible_rows || resized_rows)) {
            const float resolved = f32_max(*known.height - c.pb_sum.height, 0);
            rows.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.height, resolved, host));
            size_rows(resolved, resolved);
            rows_sized_again = true;
        }
    }
    const float inner_h = f32_max(*known.height - c.pb_sum.height, 0);
    position_tracks(rows, inner_h, c.align_content);
    const Size<float> container_size{*known.width, *known.height};

    LayoutOutput output;
    output.size = container_size;
    const bool perform = input.run_mode == RunMode::PerformLayout;

    // css-grid-2 §10.7: the first baseline comes from the items in the first row: the baseline-aligned ones,
    // else the first in grid order. A size-only answer has none (host.cpp), so only a layout looks for it.
    std::optional<std::size_t> baseline_item;
    for (std::size_t i = 0; perform && i < items.size(); ++i) {
        const GridItem& item = items[i];
        if (!baseline_item) {
            baseline_item = i;
            continue;
        }
        const GridItem& best = items[*baseline_item];
        const bool best_baseline = in_baseline_alignment(best);
        const bool this_baseline = in_baseline_alignment(item);
        if (item.area.row.start < best.area.row.start ||
            (item.area.row.start == best.area.row.start &&
             ((this_baseline && !best_baseline) ||
              (this_baseline == best_baseline && item.area.column.start < best.area.column.start)))) {
            baseline_item = i;
        }
    }

    // css-grid-2 §10: the final size and position of every item within its grid area.
    Size<float> content_size{0, 0};
    std::optional<float> first_baseline;
    // NOTE: the record describes a layout that the changed items' contributions alone can be checked
    // against: one pass per axis, so the container's width is known and no item's width follows its
    // height.
    if (keep) {
        keep->current = !intrinsic_width && !resized_by_ratio && !rows_sized_again;
        keep->reach.clear();
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PlacedItem placed = place_item_in_area(host, items[i], columns, rows, c.pb, perform);
        if (baseline_item == i) first_baseline = placed.baseline;
        const Point<float> reach = placed.reach;
        if (keep) keep->reach.push_back(reach);
        content_size = {f32_max(content_size.width, reach.x), f32_max(content_size.height, reach.y)};
    }
    if (!perform) {
        output.content_size = content_size;
        return output;
    }

    for (NodeId child : hidden_children) {
        LayoutInput hidden;
        hidden.run_mode = RunMode::PerformHiddenLayout;
        host.layout_child(child, hidden, nullptr);
    }
    // css-grid-2 §9: absolutely positioned children. Each has its own containing block (the grid area of
    // its lines); its static position is the start of the content box (css-grid-2 §9.2), aligned per
    // justify-self and align-self.
    Size<float> absolute_content{0, 0};
    for (std::size_t i = 0; i < absolute_children.size(); ++i) {
        const NodeId child = absolute_children[i];
        const Line<float> x = absolute_containing_block(
            absolute_columns[i], columns, explicit_columns.track_count, placement.columns.start,
            c.edges.border.left, container_size.width - c.edges.border.right, c.pb.left);
        const Line<float> y = absolute_containing_block(
            absolute_rows[i], rows, explicit_rows.track_count, placement.rows.start, c.edges.border.top,
            container_size.height - c.edges.border.bottom, c.pb.top);
        const BoxStyle& s = tree.style(child);
        auto factor = [](std::optional<AlignItems> a) {
            switch (a.value_or(AlignItems::Start)) {
                case AlignItems::End:
                case AlignItems::FlexEnd:
                    return 1.0f;
                case AlignItems::Center:
                    return 0.5f;
                default:
                    return 0.0f;
            }
        };
        AbsoluteChild abs;
        abs.node = child;
        abs.static_position.origin = {x.start, y.start};
        abs.static_position.extent = {f32_max(x.end - x.start, 0), f32_max(y.end - y.start, 0)};
        abs.static_position.factor = {factor(s.justify_self ? s.justify_self : c.justify_items),
                                      factor(s.align_self ? s.align_self : c.align_items)};
        // The containing block is handed over as the container's box with the area's edges as its border.
        const Rect<float> edges{x.start, container_size.width - x.end, y.start,
                                container_size.height - y.end};
        const Size<float> extent =
            layout_absolute_children(host, std::span<const AbsoluteChild>(&abs, 1), container_size, edges);
        absolute_content = {f32_max(absolute_content.width, extent.width),
                            f32_max(absolute_content.height, extent.height)};
    }
    if (keep && keep->current) {
        keep->input = input;
        keep->container = c;
        keep->size = container_size;
        keep->items_content = content_size;
        keep->absolute_content = absolute_content;
        keep->baseline_item = baseline_item;
        keep->first_baseline = first_baseline;
        keep->current = keep->indexed;
    }
    return grid_output(container_size, content_size, absolute_content, first_baseline, c.scroll_container);
}

bool same_request(const LayoutInput& a, const LayoutInput& b) {
    auto same_space = [](AvailableSpace x, AvailableSpace y) {
        return x.kind == y.kind && same_bits(x.value, y.value);
    };
    return a.run_mode == b.run_mode && a.sizing_mode == b.sizing_mode && a.axis == b.axis &&
           same_bits(a.known_dimensions.width, b.known_dimensions.width) &&
           same_bits(a.known_dimensions.height, b.known_dimensions.height) &&
           a.known_indefinite.width == b.known_indefinite.width &&
           a.known_indefinite.height == b.known_indefinite.height &&
           same_bits(a.parent_size.width, b.parent_size.width) &&
           same_bits(a.parent_size.height, b.parent_size.height) &&
           same_space(a.available_space.width, b.available_space.width) &&
           same_space(a.available_space.height, b.available_space.height);
}

// Whether the track sizing read the same of an item in axis `a` in two records of it.
bool same_contributions(const GridItem& x, const GridItem& y, int a) {
    if (x.measured[a] != y.measured[a]) return false;
    if (!x.measured[a]) return true;
    // A max-content column contribution left pending was not read.
    const bool pending = a == kColumns && x.max_content_pending;
    if (a == kColumns && x.max_content_pending != y.max_content_pending) return false;
    return same_bits(x.min_content[a], y.min_content[a]) && same_bits(x.minimum[a], y.minimum[a]) &&
           (pending || same_bits(x.max_content[a], y.max_content[a]));
}

// The last final layout of the grid, kept in `state`, patched for the children in `changed` (whose style or
// subtree changed since; the container's own inputs did not). The track sizing reads an item only through its
// area and its contributions (css-grid-2 §12.5), and each item's final size and position depend on its own
// record and area alone (css-grid-2 §10): when every changed item keeps its placement and contributes the
// same as before to the bit, the tracks stand, and only the changed items are laid out again in their
// areas. Anything else, or anything the layout might read otherwise (baseline alignment, which shims each
// item by its row, or a width that follows the height, which sizes the columns again), gives nothing, and
// the grid is laid out again.
std::optional<LayoutOutput> patch_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                                              GridState& state, std::span<const NodeId> changed) {
    GridRecord& r = state.record;
    GridScratch& g = state.scratch;
    // An item laid out by itself since holds that layout, below it too.
    if (!same_request(r.input, input) || r.detached_layouts != host.tree().detached_layouts())
        return std::nullopt;
    // NOTE: patching costs a few measures per changed item; past a small share of them, laying out again
    // costs less.
    if (changed.size() > g.items.size() / 16 + 4) return std::nullopt;
    Tree& tree = host.tree();
    struct Patch {
        std::uint32_t item = 0;
        GridItem record;
        ItemDetails details;
    };
    std::vector<Patch> patches;
    patches.reserve(changed.size());  // records point at their details
    std::vector<NodeId> hidden;
    for (NodeId child : changed) {
        if (!tree.contains(child) || !(tree.parent(child) == node)) return std::nullopt;
        // NOTE: the child list is as it was, so a child in the slot of one of its children is that child.
        if (child.index < r.first_index || child.index - r.first_index >= r.kind_of.size())
            return std::nullopt;
        const std::uint32_t kind = r.kind_of[child.index - r.first_index];
        if (kind == kNotAChild) return std::nullopt;
        const BoxStyle& s = tree.style(child);
        if (kind == kHiddenChild) {
            if (s.display != Display::None) return std::nullopt;
            hidden.push_back(child);
            continue;
        }
        if (kind == kAbsoluteChild || s.display == Display::None || s.position == Position::Absolute)
            return std::nullopt;
        // css-grid-2 §8: with every item's placement as it was, every item's area is.
        if (!(s.grid_column == g.column_placements[kind]) || !(s.grid_row == g.row_placements[kind]))
            return std::nullopt;
        const GridItem& old = g.items[kind];
        Patch& p = patches.emplace_back();
        p.item = kind;
        fill_item_record(p.record, p.details, child, s, r.container, tree);
        GridItem& item = p.record;
        if (item.align == AlignItems::Baseline || old.align == AlignItems::Baseline || item.ratio ||
            item.replaced || item.width_follows_height) {
            return std::nullopt;
        }
        item.area = old.area;
        for (int a : {kColumns, kRows}) {
            item.seg_begin[a] = old.seg_begin[a];
            item.seg_end[a] = old.seg_end[a];
            item.set_begin[a] = old.set_begin[a];
            item.set_end[a] = old.set_end[a];
            item.tracks[a] = old.tracks[a];
            item.crosses_flexible[a] = old.crosses_flexible[a];
            item.crosses_auto_min[a] = old.crosses_auto_min[a];
            item.only_fixed_max[a] = old.only_fixed_max[a];
        }
    }
    // The contributions, measured as the column and row passes measured them (the same items are measured
    // in each, as the tracks they span decide), against the tracks as they were then.
    for (Patch& p : patches) {
        GridItem& item = p.record;
        const GridItem& old = g.items[p.item];
        resolve_item_edges(host, item, std::nullopt);
        if (old.measured[kColumns])
            measure_column_contributions(host, item, g.columns, std::nullopt, !old.max_content_pending);
        if (!same_contributions(item, old, kColumns)) return std::nullopt;
        resolve_item_edges(host, item, area_size(g.columns, item, kColumns));
        if (old.measured[kRows]) measure_row_contributions(host, item, g.columns, g.rows);
        if (!same_contributions(item, old, kRows)) return std::nullopt;
    }
    // The tracks stand: the changed items are laid out again in their areas.
    bool rescan = false;
    for (Patch& p : patches) {
        g.item_details[p.item] = p.details;
        p.record.details = &g.item_details[p.item];
        GridItem& item = g.items[p.item] = p.record;
        const PlacedItem placed = place_item_in_area(host, item, g.columns, g.rows, r.container.pb, true);
        if (r.baseline_item == p.item) r.first_baseline = placed.baseline;
        // The overflow reaches as far as the farthest item: it can only shrink if this one was that far.
        Point<float>& reach = r.reach[p.item];
        auto shrinks = [](float before, float after, float farthest) {
            return before == farthest && !(after >= farthest);
        };
        if (shrinks(reach.x, placed.reach.x, r.items_content.width) ||
            shrinks(reach.y, placed.reach.y, r.items_content.height)) {
            rescan = true;
        }
        reach = placed.reach;
        if (!rescan) {
            r.items_content = {f32_max(r.items_content.width, reach.x),
                               f32_max(r.items_content.height, reach.y)};
        }
    }
    if (rescan) {
        r.items_content = {0, 0};
        for (const Point<float>& reach : r.reach)
            r.items_content = {f32_max(r.items_content.width, reach.x),
                               f32_max(r.items_content.height, reach.y)};
    }
    for (NodeId child : hidden) {
        LayoutInput request;
        request.run_mode = RunMode::PerformHiddenLayout;
        host.layout_child(child, request, nullptr);
    }
    return grid_output(r.size, r.items_content, r.absolute_content, r.first_baseline,
                       r.container.scroll_container);
}

}  // namespace

LayoutOutput compute_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& raw_input) {
    const LayoutInput input = sanitize(raw_input);
    Tree& tree = host.tree();
    // A final layout of a large grid runs in storage kept with the node, and keeps there what patching it
    // needs; the other requests run in leased storage.
    if (input.run_mode == RunMode::PerformLayout && !host.measuring() &&
        tree.child_count(node) >= kRecordedGridChildren) {
        Tree::KeptState kept = tree.take_layout_state(node);
        std::unique_ptr<GridState> state = state_as<GridState>(std::move(kept.state));
        if (!state) state = std::make_unique<GridState>();
        std::optional<LayoutOutput> output;
        if (kept.current && state->record.current)
            output = patch_grid_layout(host, node, input, *state, kept.changed_children);
        if (!output) output = lay_out_grid(host, node, input, state->scratch, &state->record, nullptr);
        const bool current = state->record.current;
        tree.keep_layout_state(node, std::move(state), current);
        return *output;
    }
    const ScratchLease<GridScratch> lease;
    if (tree.child_count(node) >= kRecordedGridChildren)
        return lay_out_grid(host, node, input, *lease, nullptr, nullptr);
    Tree::KeptState kept = tree.take_layout_state(node);
    std::unique_ptr<SizedColumns> sized = state_as<SizedColumns>(std::move(kept.state));
    if (!sized) sized = std::make_unique<SizedColumns>();
    // The kept columns stand only if nothing in the grid changed since they were sized.
    if (!kept.current || !kept.changed_children.empty()) sized->valid = false;
    const LayoutOutput output = lay_out_grid(host, node, input, *lease, nullptr, sized.get());
    const bool valid = sized->valid;
    tree.keep_layout_state(node, std::move(sized), valid);
    return output;
}
}  // namespace box_layout
