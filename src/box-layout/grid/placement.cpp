#include "box-layout/grid/placement.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "box-layout/grid/explicit_grid.h"

namespace box_layout {

namespace {

// The furthest an auto-placed item is moved along the growing axis.
constexpr std::int64_t kMaxAutoLine = kGridMaxTracks;
constexpr std::int64_t kMinLine = std::numeric_limits<std::int64_t>::min();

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
    std::int64_t first_ = 0;
    std::vector<std::size_t> heads_;
    std::map<std::int64_t, std::size_t> far_;
    std::vector<Cell> cells_;
    std::vector<std::pair<GridSpan, GridSpan>> tall_;
};

// A point of the grid, by major- and minor-axis line; ordered as the auto-placement cursor meets them.
struct GridPosition {
    std::int64_t major = 0, minor = 0;
    bool operator<(const GridPosition& o) const {
        return major != o.major ? major < o.major : minor < o.minor;
    }
    bool operator<=(const GridPosition& o) const { return !(o < *this); }
};

struct PlacedArea {
    GridPosition start, end;
};

// Dense packing starts each item's search at the start of the grid, and the cursor's path depends only on
// the item's shape (its spans and definite minor line) and on the areas placed. A trail keeps, for one
// shape, the cursor's state on the first meeting of each line of its last search, so the next search of that
// shape resumes from the latest one no new area has touched instead of walking the whole grid again.
//
// NOTE: the state is reached after passing the areas starting at or before its position; up to there the
// cursor looked only at areas starting before its line plus the item's major span. An area placed later at a
// line past that touches none of it, so the state stays as a search from the start would reach it.
//
// FIXME: each shape's first search still walks from the grid's start, and a state copies the passed areas,
// so grids of many shapes (spans up to 30, or definite minor lines, over hundreds of tracks) stay about as
// slow as starting every search over.
class DenseTrail {
  public:
    // `room`: how many passed areas all the trails of a placement may still keep.
    void clear(std::size_t* room) {
        size_ = 0;
        room_ = room;
    }

    // Drops the states an area placed at major line `major` may have changed.
    void placed_at(std::int64_t major, std::int64_t major_span) {
        while (size_ > 0 && states_[size_ - 1].pos.major + major_span > major)
            *room_ += states_[--size_].passed.size();
    }

    bool resume(GridPosition& pos, std::vector<PlacedArea>& passed, bool& skip) const {
        if (size_ == 0) return false;
        const State& s = states_[size_ - 1];
        pos = s.pos;
        passed.assign(s.passed.begin(), s.passed.end());
        skip = s.skip;
        return true;
    }

    void note(const GridPosition& pos, const std::vector<PlacedArea>& passed, bool skip) {
        if (size_ > 0 && states_[size_ - 1].pos.major >= pos.major) return;
        if (size_ == kKept * 2) thin_out();
        // NOTE: past the room, searches resume from further back: slower, the same result.
        if (passed.size() > *room_) return;
        *room_ -= passed.size();
        if (size_ == states_.size()) states_.emplace_back();
        State& s = states_[size_++];
        s.pos = pos;
        s.passed.assign(passed.begin(), passed.end());
        s.skip = skip;
    }

  private:
    struct State {
        GridPosition pos;
        std::vector<PlacedArea> passed;
        bool skip = true;
    };
    static constexpr std::size_t kKept = 128;

    // Keeps the latest kKept states and every other one before them, so the states kept grow sparser with
    // distance from the search's end and their number stays bounded.
    void thin_out() {
        const std::size_t old = size_ - kKept;
        std::size_t out = 0;
        for (std::size_t i = 1; i < old; i += 2) *room_ += states_[i].passed.size();
        for (std::size_t i = 0; i < old; i += 2) std::swap(states_[out++], states_[i]);
        for (std::size_t i = old; i < size_; ++i) std::swap(states_[out++], states_[i]);
        size_ = out;
    }

    std::vector<State> states_;  // by line; those past size_ keep their memory for reuse
    std::size_t size_ = 0;
    std::size_t* room_ = nullptr;
};

// The placed areas in the order of their start positions, read from two lists sorted that way: the areas
// placed before auto-placement starts, which stay as they are, and the auto-placed ones dense packing inserts
// as it goes, so an insertion moves only the auto-placed areas after it. An area the two share a start with
// (one placed at the last line the cursor can reach, over others) comes after the earlier ones.
struct PlacedAreas {
    const std::vector<PlacedArea>* fixed = nullptr;
    const std::vector<PlacedArea>* placed = nullptr;

    // The areas from index `fixed_from` of the first list and `placed_from` of the second, in order.
    struct Walk {
        const PlacedAreas* areas;
        std::size_t fixed_from, placed_from;
        const PlacedArea* peek() const {
            const bool f = fixed_from < areas->fixed->size(), p = placed_from < areas->placed->size();
            if (f && (!p || !((*areas->placed)[placed_from].start < (*areas->fixed)[fixed_from].start)))
                return &(*areas->fixed)[fixed_from];
            return p ? &(*areas->placed)[placed_from] : nullptr;
        }
        void advance(const PlacedArea* a) {
            if (fixed_from < areas->fixed->size() && a == &(*areas->fixed)[fixed_from])
                ++fixed_from;
            else
                ++placed_from;
        }
    };
    Walk from(std::size_t fixed_from, std::size_t placed_from) const {
        return {this, fixed_from, placed_from};
    }
    // The walk past every area starting at or before `pos`.
    Walk after(const GridPosition& pos) const {
        auto past = [&](const std::vector<PlacedArea>& v) {
            return static_cast<std::size_t>(
                std::upper_bound(v.begin(), v.end(), pos,
                                 [](const GridPosition& p, const PlacedArea& a) { return p < a.start; }) -
                v.begin());
        };
        return from(past(*fixed), past(*placed));
    }
};

// css-grid-2 §8.5 step 4: the auto-placement cursor, moved as Chromium moves it. It walks the placed areas
// in the order of their start positions; those it has passed that can still overlap a later position are
// kept in a heap by end position.
//
// AD-HOC: when an item does not fit in the cursor's line, the W3C text moves the cursor to the next line.
// Chromium moves it to the nearest end line of the passed areas that cover the line, unless the cursor met a
// new area that covers its line (or dropped one on its last line) since the last time it changed lines. The
// areas it has not passed yet (starting later in the line, like a blocker in the last column) are not among
// those, so a spanning item skips a free line after them: in three columns with an item over rows 1-3 of the
// first and one in row 2 of the last, an auto item and a span-2 item, the span-2 item lands in row 4, not
// row 3 (grid/placement/cursor-skips-to-passed-end.html).
class AutoPlacementCursor {
  public:
    // `areas`: the placed areas; dense packing inserts auto-placed ones as it places them.
    void reset(const PlacedAreas* areas, GridPosition origin) {
        areas_ = areas;
        origin_ = origin;
        pos_ = origin;
        next_ = areas->from(0, 0);
        passed_.clear();
        skip_to_passed_end_ = true;
    }
    const GridPosition& position() const { return pos_; }

    // Moves the cursor to the minor line `minor`, on the next line when that is behind it.
    void to_minor(std::int64_t minor) {
        if (minor < pos_.minor) ++pos_.major;
        pos_.minor = minor;
    }

    // Moves the cursor on to the first position where `major_span` × `minor_span` tracks overlap no placed
    // area and end by the minor line `minor_end`; with `minor_fixed`, along the major axis only. `trail`, if
    // given, notes the cursor's state on each line it reaches.
    void fit(std::int64_t major_span, std::int64_t minor_span, std::int64_t minor_end, bool minor_fixed,
             DenseTrail* trail = nullptr) {
        if (pos_.minor > minor_end - minor_span) next_line(!minor_fixed);
        search(major_span, minor_span, minor_end, minor_fixed, trail);
    }

    // Dense packing: the same as reset(areas, origin), to_minor(`fixed_minor`) when it is set, and fit(),
    // but from the last state of `trail` that placing the areas since has left as it was.
    void fit_dense(const PlacedAreas* areas, GridPosition origin, std::int64_t major_span,
                   std::int64_t minor_span, std::int64_t minor_end, std::optional<std::int64_t> fixed_minor,
                   DenseTrail& trail) {
        reset(areas, origin);
        if (trail.resume(pos_, passed_, skip_to_passed_end_)) {
            next_ = areas->after(pos_);
            search(major_span, minor_span, minor_end, fixed_minor.has_value(), &trail);
            return;
        }
        if (fixed_minor) to_minor(*fixed_minor);
        fit(major_span, minor_span, minor_end, fixed_minor.has_value(), &trail);
    }

  private:
    void search(std::int64_t major_span, std::int64_t minor_span, std::int64_t minor_end, bool minor_fixed,
                DenseTrail* trail) {
        const std::int64_t last_start = minor_end - minor_span;
        std::int64_t next = pos_.minor;
        auto must_change_line = [&] { return next > last_start || (minor_fixed && next != pos_.minor); };
        // True when the cursor fits; otherwise moves it on.
        auto settle = [&] {
            if (must_change_line()) {
                next_line(!minor_fixed);
                return false;
            }
            if (next == pos_.minor) return true;
            to_minor(next);
            return false;
        };
        while (pos_.major < kMaxAutoLine) {
            meet();
            if (trail) trail->note(pos_, passed_, skip_to_passed_end_);
            next = pos_.minor;
            // The passed areas all cover the cursor's line.
            // FIXME: they are tried in the heap's order, which can decide where the cursor stops (and so
            // which areas it meets before changing lines) where explicitly placed items overlap; no fixture
            // pins the order Chromium tries them in.
            for (const PlacedArea& a : passed_) {
                if (next < a.end.minor && a.start.minor < next + minor_span) {
                    next = a.end.minor;
                    if (must_change_line()) break;
                }
            }
            if (!settle()) continue;
            for (PlacedAreas::Walk w = next_; const PlacedArea* ap = w.peek(); w.advance(ap)) {
                const PlacedArea& a = *ap;
                if (a.start.major >= pos_.major + major_span) break;  // nor does any later one overlap
                if (next < a.end.minor && pos_.major < a.end.major && a.start.minor < next + minor_span) {
                    next = a.end.minor;
                    if (must_change_line()) break;
                }
            }
            if (settle()) return;
        }
    }

  public:
    // Where an area just placed at the cursor goes in the auto-placed areas, for searches that start over.
    std::size_t insert_index() const { return next_.placed_from; }
    // Moves the cursor past an area just placed at it, passing that area before any later one, as if it
    // were at insert_index(); a cursor that goes on from here never looks back at the areas.
    void passed_new_area(const PlacedArea& placed) {
        to_minor(placed.end.minor);
        meet(&placed);
    }

  private:
    static bool ends_after(const PlacedArea& a, const PlacedArea& b) { return b.end < a.end; }
    // The first position from which no later position overlaps `a`.
    static GridPosition last_overlap(const PlacedArea& a) { return {a.end.major - 1, a.end.minor}; }

    // Passes the areas that start at or before the cursor (`placed` first, if given) and drops those it has
    // moved beyond.
    void meet(const PlacedArea* placed = nullptr) {
        while (!passed_.empty()) {
            const GridPosition last = last_overlap(passed_.front());
            if (pos_ < last) break;
            if (pos_.major == last.major) skip_to_passed_end_ = false;
            std::pop_heap(passed_.begin(), passed_.end(), ends_after);
            passed_.pop_back();
        }
        if (placed) pass(*placed);
        for (const PlacedArea* a; (a = next_.peek()) && a->start <= pos_; next_.advance(a)) pass(*a);
    }
    void pass(const PlacedArea& a) {
        const GridPosition last = last_overlap(a);
        if (pos_.major <= last.major) skip_to_passed_end_ = false;
        if (pos_ < last) {
            passed_.push_back(a);
            std::push_heap(passed_.begin(), passed_.end(), ends_after);
        }
    }

    void next_line(bool to_line_start) {
        ++pos_.major;
        if (skip_to_passed_end_ && !passed_.empty()) pos_.major = passed_.front().end.major;
        if (to_line_start) pos_.minor = origin_.minor;
        skip_to_passed_end_ = true;
    }

    const PlacedAreas* areas_ = nullptr;
    GridPosition origin_, pos_;
    PlacedAreas::Walk next_{};  // from the first area not passed yet
    std::vector<PlacedArea> passed_;
    bool skip_to_passed_end_ = true;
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

    // The table covers the definite tracks, where steps 0 and 1 place items.
    thread_local Occupancy occupied;
    occupied.reset(major_extent.start,
                   static_cast<std::size_t>(std::min<std::int64_t>(major_extent.span() + 1,
                                                                   static_cast<std::int64_t>(n) * 8 + 1024)));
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

    // 3. Position the remaining grid items with the auto-placement cursor, which passes the placed areas in
    // the order of their start positions.
    thread_local std::vector<PlacedArea> areas;
    areas.clear();
    for (const Entry& e : entries) {
        if (e.major && e.minor)
            areas.push_back({{e.major->start, e.minor->start}, {e.major->end, e.minor->end}});
    }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const PlacedArea& a, const PlacedArea& b) { return a.start < b.start; });
    const GridPosition origin{major_extent.start, minor_extent.start};
    const std::int64_t minor_end = minor_extent.end;
    thread_local AutoPlacementCursor cursor;
    thread_local std::vector<PlacedArea> auto_placed;
    auto_placed.clear();
    const PlacedAreas placed_areas{&areas, &auto_placed};
    cursor.reset(&placed_areas, origin);
    // Dense packing: a trail per item shape, each taking in the areas placed since its last search.
    struct Shape {
        std::int64_t major_span, minor_span;
        std::optional<std::int64_t> fixed_minor;
        bool operator<(const Shape& o) const {
            return std::tie(major_span, minor_span, fixed_minor) <
                   std::tie(o.major_span, o.minor_span, o.fixed_minor);
        }
    };
    struct ShapeTrail {
        DenseTrail trail;
        std::size_t placed_seen = 0;
    };
    thread_local std::map<Shape, ShapeTrail> trails;
    // NOTE: their states hold at most kTrailRoom passed areas in all, and only small grids leave them to
    // the next call.
    constexpr std::size_t kTrailRoom = std::size_t{1} << 18;
    std::size_t trail_room = kTrailRoom;
    if (trails.size() > 64) trails.clear();
    for (auto& [shape, t] : trails) {
        t.trail.clear(&trail_room);
        t.placed_seen = 0;
    }
    // The major start lines of the areas placed in this step, as a suffix minimum: (placement count, line),
    // both increasing, so the earliest line placed since count k is the first entry at or after k.
    thread_local std::vector<std::pair<std::size_t, std::int64_t>> placed_min;
    placed_min.clear();
    std::size_t placed = 0;
    for (Entry& e : entries) {
        if (e.major) continue;
        if (dense) {
            // Dense packing starts every item's search at the start of the grid.
            const Shape shape{e.major_span, e.minor_span,
                              e.minor ? std::optional<std::int64_t>(e.minor->start) : std::nullopt};
            auto [it, added] = trails.try_emplace(shape);
            ShapeTrail& t = it->second;
            if (added) t.trail.clear(&trail_room);
            const auto since =
                std::lower_bound(placed_min.begin(), placed_min.end(),
                                 std::pair<std::size_t, std::int64_t>{t.placed_seen, kMinLine});
            if (since != placed_min.end()) t.trail.placed_at(since->second, e.major_span);
            t.placed_seen = placed;
            cursor.fit_dense(&placed_areas, origin, e.major_span, e.minor_span, minor_end, shape.fixed_minor,
                             t.trail);
            if (!e.minor) e.minor = GridSpan{cursor.position().minor, cursor.position().minor + e.minor_span};
        } else if (e.minor) {
            // A definite minor position: move the cursor to it (to the next line if that is backwards), then
            // along the major axis until the item overlaps nothing.
            cursor.to_minor(e.minor->start);
            cursor.fit(e.major_span, e.minor_span, minor_end, true);
        } else {
            // Auto in both axes: move along the line until the item fits, else to the start of the next line.
            cursor.fit(e.major_span, e.minor_span, minor_end, false);
            e.minor = GridSpan{cursor.position().minor, cursor.position().minor + e.minor_span};
        }
        e.major = GridSpan{cursor.position().major, cursor.position().major + e.major_span};
        const PlacedArea placed_area{{e.major->start, e.minor->start}, {e.major->end, e.minor->end}};
        // NOTE: the sparse cursor passes the area and never comes back to it, so only dense packing, whose
        // searches start over, keeps it among the areas (inserting it ahead of the areas not passed yet costs
        // a move of each of them, per item).
        if (dense) {
            auto_placed.insert(auto_placed.begin() + static_cast<std::ptrdiff_t>(cursor.insert_index()),
                               placed_area);
            while (!placed_min.empty() && placed_min.back().second >= e.major->start) placed_min.pop_back();
            placed_min.push_back({placed++, e.major->start});
        } else {
            cursor.passed_new_area(placed_area);
        }
        major_extent.end = std::max(major_extent.end, e.major->end);
        minor_extent.end = std::max(minor_extent.end, e.minor->end);
    }

    if (n > 4096) trails.clear();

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

}  // namespace box_layout
