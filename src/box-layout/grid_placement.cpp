#include "box-layout/grid_placement.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "box-layout/grid_tracks.h"

namespace box_layout {

namespace {

// The furthest an auto-placed item is moved along the growing axis.
constexpr std::int64_t kMaxAutoLine = kGridMaxTracks;

// The occupied cells of the grid, by major-axis track: per track the minor-axis intervals of the items
// there, as a list threaded through one array. Tracks [first, first + table size) find their list in a table,
// tracks past it (items auto-placed far out) in a map. Items spanning many major tracks are kept in a list of
// their own so that marking them costs one entry. Every query below depends only on the set of intervals
// met, not on the order they are visited in.
class Occupancy {
  public:
    void reset(std::int64_t first, std::size_t table_size) {
        first_ = first;
        heads_.assign(table_size, kEnd);
        far_.clear();
        cells_.clear();
        tall_.clear();
    }

    void mark(GridSpan major, GridSpan minor) {
        if (major.span() > kTallSpan) {
            tall_.push_back({major, minor});
            return;
        }
        for (std::int64_t m = major.start; m < major.end; ++m) {
            std::size_t& head = in_table(m) ? heads_[static_cast<std::size_t>(m - first_)]
                                            : far_.try_emplace(m, kEnd).first->second;
            cells_.push_back({minor, head});
            head = cells_.size() - 1;
        }
    }
    // The first minor-axis start at or after `from` where [start, start + span) is free over `major`.
    std::int64_t first_free(GridSpan major, std::int64_t from, std::int64_t span) const {
        std::int64_t c = from;
        for (;;) {
            const std::int64_t before = c;
            for_each_cell(major, [&](std::int64_t, const GridSpan& s) {
                if (s.start < c + span && c < s.end) c = s.end;
            });
            for (const auto& [tm, tn] : tall_) {
                if (tm.start < major.end && major.start < tm.end && tn.start < c + span && c < tn.end)
                    c = tn.end;
            }
            if (c == before) return c;
        }
    }
    bool is_free(GridSpan major, GridSpan minor) const {
        return first_free(major, minor.start, minor.span()) == minor.start;
    }
    // The first major-axis start past `major.start` worth trying for an area that overlaps something at
    // `major` and `minor`: every start before the end of an overlapping item overlaps it again.
    std::int64_t past_overlaps(GridSpan major, GridSpan minor) const {
        std::int64_t next = major.start + 1;
        for_each_cell(major, [&](std::int64_t m, const GridSpan& s) {
            if (s.start < minor.end && minor.start < s.end) next = std::max(next, m + 1);
        });
        for (const auto& [tm, tn] : tall_) {
            if (tm.start < major.end && major.start < tm.end && tn.start < minor.end &&
                minor.start < tn.end) {
                next = std::max(next, tm.end);
            }
        }
        return next;
    }
    // The first major-axis start past `major.start` where the occupied cells over [start, start + span) can
    // differ: before the end of every item meeting `major`, the same items block the same cells.
    std::int64_t next_change(GridSpan major) const {
        std::int64_t next = std::numeric_limits<std::int64_t>::max();
        if (auto m = first_occupied(major)) next = *m + 1;
        for (const auto& [tm, tn] : tall_) {
            if (tm.start < major.end && major.start < tm.end) next = std::min(next, tm.end);
        }
        return next == std::numeric_limits<std::int64_t>::max() ? major.start + 1
                                                                : std::max(next, major.start + 1);
    }

  private:
    static constexpr std::int64_t kTallSpan = 64;
    static constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();
    struct Cell {
        GridSpan minor;
        std::size_t next;  // the previous cell marked on the same track, or kEnd
    };

    bool in_table(std::int64_t m) const {
        return m >= first_ && m - first_ < static_cast<std::int64_t>(heads_.size());
    }
    // The part of `major` the table holds.
    std::pair<std::int64_t, std::int64_t> table_part(GridSpan major) const {
        const std::int64_t end = first_ + static_cast<std::int64_t>(heads_.size());
        return {std::max(major.start, first_), std::min(major.end, end)};
    }
    template <typename F>
    void for_each_cell(GridSpan major, F f) const {
        const auto [lo, hi] = table_part(major);
        for (std::int64_t m = lo; m < hi; ++m) {
            for (std::size_t c = heads_[static_cast<std::size_t>(m - first_)]; c != kEnd; c = cells_[c].next)
                f(m, cells_[c].minor);
        }
        for (auto it = far_.lower_bound(major.start); it != far_.end() && it->first < major.end; ++it) {
            for (std::size_t c = it->second; c != kEnd; c = cells_[c].next) f(it->first, cells_[c].minor);
        }
    }
    // The first major track in `major` with an occupied cell.
    std::optional<std::int64_t> first_occupied(GridSpan major) const {
        std::optional<std::int64_t> found;
        auto it = far_.lower_bound(major.start);
        if (it != far_.end() && it->first < major.end) found = it->first;
        if (found && *found < first_) return found;  // before the table
        const auto [lo, hi] = table_part(major);
        for (std::int64_t m = lo; m < hi; ++m) {
            if (heads_[static_cast<std::size_t>(m - first_)] != kEnd) return m;
        }
        return found;
    }

    std::int64_t first_ = 0;
    std::vector<std::size_t> heads_;
    std::map<std::int64_t, std::size_t> far_;
    std::vector<Cell> cells_;
    std::vector<std::pair<GridSpan, GridSpan>> tall_;
};

std::int64_t span_of(const GridLine& l) {
    return l.value > 0 ? l.value : 1;
}

}  // namespace

// css-grid-2 §8.3 and §8.3.1: line numbers count from 1 at the start of the explicit grid, negative ones
// from its end; 0 acts as auto. With two lines, a start after the end swaps them and equal lines span one
// track. Two spans drop the end one.
std::optional<GridSpan> resolve_definite_placement(const GridPlacement& placement,
                                                   std::int64_t explicit_tracks, std::int64_t& span) {
    GridLine s = placement.start, e = placement.end;
    if (s.kind == GridLine::Kind::Line && s.value == 0) s = GridLine::auto_();
    if (e.kind == GridLine::Kind::Line && e.value == 0) e = GridLine::auto_();
    auto index = [&](const GridLine& l) -> std::int64_t {
        return l.value > 0 ? l.value - 1 : explicit_tracks + 1 + l.value;
    };
    const bool s_line = s.kind == GridLine::Kind::Line, e_line = e.kind == GridLine::Kind::Line;
    span = 1;
    if (s_line && e_line) {
        std::int64_t a = index(s), b = index(e);
        if (a > b) std::swap(a, b);
        if (a == b) b = a + 1;
        return GridSpan{a, b};
    }
    if (s_line) {
        const std::int64_t a = index(s);
        return GridSpan{a, a + (e.kind == GridLine::Kind::Span ? span_of(e) : 1)};
    }
    if (e_line) {
        const std::int64_t b = index(e);
        return GridSpan{b - (s.kind == GridLine::Kind::Span ? span_of(s) : 1), b};
    }
    if (s.kind == GridLine::Kind::Span)
        span = span_of(s);
    else if (e.kind == GridLine::Kind::Span)
        span = span_of(e);
    return std::nullopt;
}

GridPlacementResult place_grid_items(std::span<const GridPlacement> columns,
                                     std::span<const GridPlacement> rows, std::int64_t explicit_columns,
                                     std::int64_t explicit_rows, GridAutoFlow flow) {
    GridPlacementResult result;
    place_grid_items(columns, rows, explicit_columns, explicit_rows, flow, result);
    return result;
}

void place_grid_items(std::span<const GridPlacement> columns, std::span<const GridPlacement> rows,
                      std::int64_t explicit_columns, std::int64_t explicit_rows, GridAutoFlow flow,
                      GridPlacementResult& result) {
    const bool row_flow = flow == GridAutoFlow::Row || flow == GridAutoFlow::RowDense;
    const bool dense = flow == GridAutoFlow::RowDense || flow == GridAutoFlow::ColumnDense;
    const std::size_t n = std::min(columns.size(), rows.size());
    // Major: the axis the auto-placement cursor advances in after a line fills (rows for a row flow).
    // Minor: the axis it moves along within a line.
    const std::int64_t explicit_major = row_flow ? explicit_rows : explicit_columns;
    const std::int64_t explicit_minor = row_flow ? explicit_columns : explicit_rows;

    struct Entry {
        std::optional<GridSpan> major, minor;
        std::int64_t major_span = 1, minor_span = 1;
    };
    // Placement lays nothing out, so one set of buffers per thread serves every call.
    thread_local std::vector<Entry> entries;
    entries.assign(n, Entry{});
    for (std::size_t i = 0; i < n; ++i) {
        const GridPlacement& maj = row_flow ? rows[i] : columns[i];
        const GridPlacement& min = row_flow ? columns[i] : rows[i];
        entries[i].major = resolve_definite_placement(maj, explicit_major, entries[i].major_span);
        entries[i].minor = resolve_definite_placement(min, explicit_minor, entries[i].minor_span);
        if (entries[i].major) entries[i].major_span = entries[i].major->span();
        if (entries[i].minor) entries[i].minor_span = entries[i].minor->span();
    }

    GridSpan major_extent{0, explicit_major}, minor_extent{0, explicit_minor};
    for (const Entry& e : entries) {
        if (e.major)
            major_extent = {std::min(major_extent.start, e.major->start),
                            std::max(major_extent.end, e.major->end)};
        if (e.minor)
            minor_extent = {std::min(minor_extent.start, e.minor->start),
                            std::max(minor_extent.end, e.minor->end)};
    }

    // The table covers the definite tracks and as many again as the auto-placed items span.
    std::int64_t reach = major_extent.span() + 1;
    for (const Entry& e : entries) {
        if (!e.major) reach += e.major_span;
    }
    thread_local Occupancy occupied;
    occupied.reset(major_extent.start, static_cast<std::size_t>(std::min<std::int64_t>(
                                           reach, static_cast<std::int64_t>(n) * 8 + 1024)));
    // 0. Items with a definite position in both axes occupy their cells first.
    for (const Entry& e : entries) {
        if (e.major && e.minor) occupied.mark(*e.major, *e.minor);
    }

    // 1. Process the items locked to a given row (a given major-axis position): each goes to the earliest
    // minor position where it overlaps nothing, past any item placed in that line by this step (sparse), or
    // from the start of the line (dense).
    thread_local std::map<std::int64_t, std::int64_t> line_cursor;
    line_cursor.clear();
    for (Entry& e : entries) {
        if (!e.major || e.minor) continue;
        std::int64_t from = minor_extent.start;
        if (!dense) {
            if (auto it = line_cursor.find(e.major->start); it != line_cursor.end()) from = it->second;
        }
        const std::int64_t start = occupied.first_free(*e.major, from, e.minor_span);
        e.minor = GridSpan{start, start + e.minor_span};
        occupied.mark(*e.major, *e.minor);
        line_cursor[e.major->start] = e.minor->end;
        minor_extent.end = std::max(minor_extent.end, e.minor->end);
    }

    // 2. Determine the columns (minor tracks) of the implicit grid: beside the definite ones, enough for
    // the largest span of an item without a definite minor position.
    for (const Entry& e : entries) {
        if (!e.minor) minor_extent.end = std::max(minor_extent.end, minor_extent.start + e.minor_span);
    }

    // 3. Position the remaining grid items with the auto-placement cursor.
    std::int64_t cursor_major = major_extent.start, cursor_minor = minor_extent.start;
    for (Entry& e : entries) {
        if (e.major) continue;
        if (e.minor) {
            // A definite minor position: move the cursor to it (to the next line if that is backwards), then
            // along the major axis until the item overlaps nothing.
            if (dense) {
                cursor_major = major_extent.start;
            } else if (e.minor->start < cursor_minor) {
                ++cursor_major;
            }
            cursor_minor = e.minor->start;
            while (cursor_major < kMaxAutoLine &&
                   !occupied.is_free({cursor_major, cursor_major + e.major_span}, *e.minor)) {
                cursor_major = occupied.past_overlaps({cursor_major, cursor_major + e.major_span}, *e.minor);
            }
        } else {
            // Auto in both axes: move along the line until the item fits, else to the start of the next line.
            if (dense) {
                cursor_major = major_extent.start;
                cursor_minor = minor_extent.start;
            }
            for (;;) {
                const GridSpan major{cursor_major, cursor_major + e.major_span};
                const std::int64_t start = occupied.first_free(major, cursor_minor, e.minor_span);
                if (start + e.minor_span <= minor_extent.end || cursor_major >= kMaxAutoLine) {
                    cursor_minor = start;
                    break;
                }
                cursor_major = occupied.next_change(major);
                cursor_minor = minor_extent.start;
            }
            e.minor = GridSpan{cursor_minor, cursor_minor + e.minor_span};
        }
        e.major = GridSpan{cursor_major, cursor_major + e.major_span};
        occupied.mark(*e.major, *e.minor);
        major_extent.end = std::max(major_extent.end, e.major->end);
        minor_extent.end = std::max(minor_extent.end, e.minor->end);
    }

    result.areas.clear();
    for (const Entry& e : entries) {
        result.areas.push_back(row_flow ? GridArea{*e.minor, *e.major} : GridArea{*e.major, *e.minor});
    }
    // AD-HOC: css-grid-2 §7.1 keeps the explicit grid's single line in the grid; browsers, when an axis has
    // no explicit tracks, end the grid at the last item's end line, so items placed only before that line
    // (negative line numbers) add no empty track after them.
    auto trim_end = [&](GridSpan& extent, std::int64_t explicit_tracks, bool major_axis) {
        if (explicit_tracks != 0 || entries.empty()) return;
        std::int64_t end = extent.start;
        for (const Entry& e : entries) end = std::max(end, (major_axis ? e.major : e.minor)->end);
        extent.end = end;
    };
    trim_end(major_extent, explicit_major, true);
    trim_end(minor_extent, explicit_minor, false);
    result.columns = row_flow ? minor_extent : major_extent;
    result.rows = row_flow ? major_extent : minor_extent;
}

}  // namespace box_layout
