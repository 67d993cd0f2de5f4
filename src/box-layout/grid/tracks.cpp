/*
 * Describes one axis of the grid compactly: segments are runs of a repeated track pattern, and
 * each segment has one set per pattern entry, which stands for that entry's track in every
 * repetition. build_grid_axis comes first, because the item steps store indices into its segments
 * and sets. note_item_spans then marks the segments that items cover, and
 * resolve_track_sizing_functions reads those marks to collapse auto-fit segments before it fixes
 * each set's kinds and sizes. The per-item flags and fixed_max_limit read these resolved values.
 * The axis's item_kinds_current flag tells when the per-item flags must be worked out again.
 */
#include "box-layout/grid/tracks.h"

#include <algorithm>
#include <cmath>

#include "box-layout/check.h"

namespace box_layout::grid {

namespace {

// Sorts line numbers and drops repeats; lines close together are sorted by marking them.
void sort_unique_lines(std::vector<std::int64_t>& lines) {
    // An empty list has no smallest or largest element to dereference.
    if (lines.empty()) return;
    const auto [lo, hi] = std::minmax_element(lines.begin(), lines.end());
    const std::int64_t first = *lo, range = *hi - *lo + 1;
    // Marking costs time and memory for the whole range, so it is used when the range is at most
    // four times the line count plus 64. Ten lines may spread over 104 numbers; beyond that they
    // are sorted by comparison.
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

// Segment and set ranges are half-open. Both edges of the item must be segment starts or the end
// of the axis: a whole segment is marked occupied, so an unsplit one would also keep the auto-fit
// tracks beside the item from collapsing.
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

}  // namespace

void build_grid_axis(const ExplicitTracks& explicit_tracks, GridSpan implicit,
                     const std::vector<TrackSizing>& auto_tracks, std::vector<std::int64_t>& boundaries,
                     GridAxis& axis) {
    // The explicit patterns keep their places at the front, so each run's pattern_begin stays
    // valid while implicit patterns are appended behind them.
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
        // The remainder of a negative number is negative in C++, hence the added k. With three
        // entries, a start at track -2 gives (-2 + 3) % 3 = 1, so tracks -2 and -1 take entries 1
        // and 2, the last one next to the explicit grid.
        const std::int64_t first = from >= E ? (from - E) % k : ((from % k) + k) % k;
        const auto begin = static_cast<std::uint32_t>(axis.patterns.size());
        // The list is stored rotated to begin at `first`, so both segments below can start at
        // `begin` without wrapping around.
        for (std::int64_t j = 0; j < k; ++j)
            axis.patterns.push_back(autos[static_cast<std::size_t>((first + j) % k)]);
        const std::int64_t n = to - from;
        // Seven tracks over three entries become one segment of two repetitions and a second one
        // holding the single track left over.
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
        // With a pattern of three, offsets 1 to 8 give a partial piece of two tracks, one whole
        // repetition from 3 to 6, and a partial piece of two. A partial piece points into the
        // middle of the same stored pattern.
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
        // A boundary on the segment's own first line needs no cut, so the search starts past it.
        auto it = std::upper_bound(boundaries.begin(), boundaries.end(), s.start_line);
        for (; it != boundaries.end() && *it < s.start_line + count; ++it) {
            emit(from, *it - s.start_line);
            from = *it - s.start_line;
        }
        emit(from, count);
    }
    for (std::size_t i = 0; i < axis.segments.size(); ++i) {
        Segment& s = axis.segments[i];
        // Sets are appended in segment order, so consecutive segments own consecutive sets and an
        // item's sets form one range.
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
        // The end line is counted too, since an item may end there.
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

void resolve_track_sizing_functions(GridAxis& axis, std::optional<float> basis, CalcResolver& calc) {
    axis.visible_tracks = 0;
    for (Segment& s : axis.segments) {
        // Reads the marks left by note_item_spans, so the items must be noted before this runs.
        s.collapsed = s.auto_fit && !s.occupied;
        if (!s.collapsed) axis.visible_tracks += s.track_count();
    }
    for (TrackSet& t : axis.sets) {
        // The previous kinds are kept to detect a change once all adjustments below are made.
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
                // A fit-content limit that cannot be resolved keeps its kind and becomes
                // unlimited.
                t.max_fixed = kInfinity;
            }
        }
        if (t.max_kind == MaxTrackSizing::Kind::Fr) {
            t.flex = t.sizing.max.fr >= 0 && std::isfinite(t.sizing.max.fr)
                         ? f32_min(t.sizing.max.fr, 1.0e15f)
                         : 0.0f;
        }
        // This comes after the resolution above so that it overrides it: a collapsed track is
        // fixed at zero whatever its style says.
        if (t.collapsed) {
            t.min_kind = MinTrackSizing::Kind::Fixed;
            t.max_kind = MaxTrackSizing::Kind::Fixed;
            t.min_fixed = t.max_fixed = 0;
            t.flex = 0;
        }
        // The item flags depend on kinds alone, so a new basis that changes just the sizes keeps
        // them.
        if (t.min_kind != old_min || t.max_kind != old_max) axis.item_kinds_current = false;
    }
}

void note_item_spans(std::vector<GridItem>& items, std::span<const GridArea> areas, GridAxis& columns,
                     GridAxis& rows) {
    // Set indices, including the one past the end, must fit in 32 bits. Every segment has at least
    // one set, so segment indices are covered as well.
    BOX_LAYOUT_CHECK(columns.sets.size() < UINT32_MAX && rows.sets.size() < UINT32_MAX, "grid track count");
    // `areas` must hold at least one entry per item.
    for (std::size_t i = 0; i < items.size(); ++i) {
        GridItem& item = items[i];
        item.area = areas[i];
        note_item_span(item, columns, kColumns);
        note_item_span(item, rows, kRows);
    }
}

void note_item_track_kinds(std::vector<GridItem>& items, GridAxis& axis, int a) {
    // The flag belongs to the axis, so skipping the work is right as long as the same items are
    // passed.
    if (axis.item_kinds_current) return;
    axis.item_kinds_current = true;
    for (GridItem& item : items) {
        item.crosses_flexible[a] = item.crosses_auto_min[a] = false;
        item.only_fixed_max[a] = true;
        for (std::size_t i = item.set_begin[a]; i < item.set_end[a]; ++i) {
            const TrackSet& t = axis.sets[i];
            if (t.is_flexible()) item.crosses_flexible[a] = true;
            // This is the resolved kind, so a percentage minimum without a basis counts as auto
            // here.
            if (t.min_kind == MinTrackSizing::Kind::Auto) item.crosses_auto_min[a] = true;
            if (!t.has_fixed_max()) item.only_fixed_max[a] = false;
        }
    }
}

// Sizes are per track and are multiplied by the set's count. With gutters of 20 in total, two
// tracks of 100 in one set and one of 50 in another, the result is 20 + 200 + 50 = 270.
std::optional<float> fixed_max_limit(const GridAxis& axis, std::size_t set_begin, std::size_t set_end,
                                     std::int64_t tracks, bool with_fit_content) {
    float sum = axis.gaps_between(tracks);
    for (std::size_t i = set_begin; i < set_end; ++i) {
        const TrackSet& t = axis.sets[i];
        // An unresolved fit-content limit makes the sum infinite, which differs from having no sum
        // at all.
        if (t.has_fixed_max() || (with_fit_content && t.max_kind == MaxTrackSizing::Kind::FitContent)) {
            sum += t.max_fixed * t.count;
        } else {
            return std::nullopt;
        }
    }
    return sum;
}

}  // namespace box_layout::grid
