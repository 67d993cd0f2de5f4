// Grid item placement (css-grid-2 §8.5) against a reference written here without any of the engine's
// indexes: a plain list of placed areas, scanned in full at every step. The reference moves its
// auto-placement cursor as Chromium does (the engine's AD-HOC cursor): on a failed fit it jumps to the
// nearest end line of the passed areas covering its line, unless it met a new area covering that line (or
// dropped one on it) since its last change of line. Dense packing starts every search over from the grid's
// start; the engine resumes those searches from remembered states, which must not change a single result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "box-layout/grid/placement.h"
#include "box-layout/grid/explicit_grid.h"

namespace box_layout {
namespace {

// A point of the grid by major- and minor-axis line, ordered as the cursor meets them.
struct Pos {
    std::int64_t major = 0, minor = 0;
    auto operator<=>(const Pos&) const = default;
};

struct Area {
    Pos start, end;
    // From here on no position of the cursor overlaps the area.
    Pos last() const { return {end.major - 1, end.minor}; }
};

class ReferenceCursor {
  public:
    ReferenceCursor(const std::vector<Area>& areas, Pos origin)
        : areas_(areas), origin_(origin), pos_(origin) {}

    const Pos& position() const { return pos_; }

    void to_minor(std::int64_t minor) {
        if (minor < pos_.minor) ++pos_.major;
        pos_.minor = minor;
    }

    void fit(std::int64_t major_span, std::int64_t minor_span, std::int64_t minor_end, bool minor_fixed) {
        const std::int64_t last_start = minor_end - minor_span;
        std::int64_t next = pos_.minor;
        auto must_change_line = [&] { return next > last_start || (minor_fixed && next != pos_.minor); };
        auto settle = [&] {
            if (must_change_line()) {
                next_line(!minor_fixed);
                return false;
            }
            if (next == pos_.minor) return true;
            to_minor(next);
            return false;
        };
        if (pos_.minor > last_start) next_line(!minor_fixed);
        while (pos_.major < kGridMaxTracks) {
            meet();
            next = pos_.minor;
            // The passed areas all cover the cursor's line.
            for (std::size_t i : passed_) {
                const Area& a = areas_[i];
                if (next < a.end.minor && a.start.minor < next + minor_span) {
                    next = a.end.minor;
                    if (must_change_line()) break;
                }
            }
            if (!settle()) continue;
            // The areas not met yet that start before the item's last line, in order of their start.
            for (std::size_t i : unmet_by_start()) {
                const Area& a = areas_[i];
                if (a.start.major >= pos_.major + major_span) break;
                if (next < a.end.minor && pos_.major < a.end.major && a.start.minor < next + minor_span) {
                    next = a.end.minor;
                    if (must_change_line()) break;
                }
            }
            if (settle()) return;
        }
    }

    // Passes an area just placed at the cursor.
    void passed_new_area(std::int64_t minor_end) {
        to_minor(minor_end);
        meet();
    }

  private:
    // Whether the cursor has met area `i`, started at or before a position it passed.
    std::vector<bool>::reference met(std::size_t i) {
        if (met_.size() <= i) met_.resize(areas_.size(), false);
        return met_[i];
    }

    // NOTE: the passed areas are kept as the engine keeps them, in a binary heap nearest end first, and tried
    // in the heap's order: where explicitly placed items overlap, the order they are tried in can decide
    // which positions the cursor stops at and so which areas it meets before changing lines.
    auto ends_after() const {
        return [this](std::size_t a, std::size_t b) { return areas_[b].end < areas_[a].end; };
    }

    // Drops the passed areas the cursor has moved beyond, then passes those starting at or before it, in
    // order of their start.
    void meet() {
        while (!passed_.empty() && !(pos_ < areas_[passed_.front()].last())) {
            if (pos_.major == areas_[passed_.front()].last().major) skip_to_passed_end_ = false;
            std::pop_heap(passed_.begin(), passed_.end(), ends_after());
            passed_.pop_back();
        }
        std::vector<std::size_t> now_met;
        for (std::size_t i = 0; i < areas_.size(); ++i) {
            if (!met(i) && !(pos_ < areas_[i].start)) now_met.push_back(i);
        }
        std::stable_sort(now_met.begin(), now_met.end(),
                         [&](std::size_t a, std::size_t b) { return areas_[a].start < areas_[b].start; });
        for (std::size_t i : now_met) {
            met(i) = true;
            if (pos_.major <= areas_[i].last().major) skip_to_passed_end_ = false;
            if (pos_ < areas_[i].last()) {
                passed_.push_back(i);
                std::push_heap(passed_.begin(), passed_.end(), ends_after());
            }
        }
    }

    void next_line(bool to_line_start) {
        ++pos_.major;
        if (skip_to_passed_end_ && !passed_.empty()) pos_.major = areas_[passed_.front()].end.major;
        if (to_line_start) pos_.minor = origin_.minor;
        skip_to_passed_end_ = true;
    }

    std::vector<std::size_t> unmet_by_start() {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < areas_.size(); ++i) {
            if (!met(i)) out.push_back(i);
        }
        std::stable_sort(out.begin(), out.end(),
                         [&](std::size_t a, std::size_t b) { return areas_[a].start < areas_[b].start; });
        return out;
    }

    const std::vector<Area>& areas_;
    Pos origin_, pos_;
    std::vector<bool> met_;
    std::vector<std::size_t> passed_;  // heap of area indices
    bool skip_to_passed_end_ = true;
};

// css-grid-2 §8.5, step by step over a plain list of areas.
GridPlacementResult reference_placement(const std::vector<GridPlacement>& columns,
                                        const std::vector<GridPlacement>& rows, std::int64_t explicit_columns,
                                        std::int64_t explicit_rows, GridAutoFlow flow) {
    const bool row_flow = flow == GridAutoFlow::Row || flow == GridAutoFlow::RowDense;
    const bool dense = flow == GridAutoFlow::RowDense || flow == GridAutoFlow::ColumnDense;
    const std::int64_t explicit_major = row_flow ? explicit_rows : explicit_columns;
    const std::int64_t explicit_minor = row_flow ? explicit_columns : explicit_rows;
    struct Item {
        std::optional<GridSpan> major, minor;
        std::int64_t major_span = 1, minor_span = 1;
    };
    std::vector<Item> items(columns.size());
    GridSpan major_extent{0, explicit_major}, minor_extent{0, explicit_minor};
    auto cover = [](GridSpan& extent, const GridSpan& s) {
        extent = {std::min(extent.start, s.start), std::max(extent.end, s.end)};
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        it.major = resolve_definite_placement(row_flow ? rows[i] : columns[i], explicit_major, it.major_span);
        it.minor = resolve_definite_placement(row_flow ? columns[i] : rows[i], explicit_minor, it.minor_span);
        if (it.major) it.major_span = it.major->span();
        if (it.minor) it.minor_span = it.minor->span();
        if (it.major) cover(major_extent, *it.major);
        if (it.minor) cover(minor_extent, *it.minor);
    }
    std::vector<Area> areas;
    auto area = [](const Item& it) {
        return Area{{it.major->start, it.minor->start}, {it.major->end, it.minor->end}};
    };
    // 0. Definite in both axes.
    for (const Item& it : items) {
        if (it.major && it.minor) areas.push_back(area(it));
    }
    // 1. Locked to a major line: the first free minor start, after the last item this step put on the same
    // start line when sparse.
    std::map<std::int64_t, std::int64_t> line_cursor;
    for (Item& it : items) {
        if (!it.major || it.minor) continue;
        std::int64_t c = minor_extent.start;
        if (!dense && line_cursor.count(it.major->start)) c = line_cursor[it.major->start];
        for (bool moved = true; moved;) {
            moved = false;
            for (const Area& a : areas) {
                if (a.start.major < it.major->end && it.major->start < a.end.major &&
                    a.start.minor < c + it.minor_span && c < a.end.minor) {
                    c = a.end.minor;
                    moved = true;
                }
            }
        }
        it.minor = GridSpan{c, c + it.minor_span};
        areas.push_back(area(it));
        line_cursor[it.major->start] = it.minor->end;
        minor_extent.end = std::max(minor_extent.end, it.minor->end);
    }
    // 2. Enough minor tracks for the widest item left.
    for (const Item& it : items) {
        if (!it.minor) minor_extent.end = std::max(minor_extent.end, minor_extent.start + it.minor_span);
    }
    // 3. The rest with the cursor.
    const Pos origin{major_extent.start, minor_extent.start};
    const std::int64_t minor_end = minor_extent.end;
    ReferenceCursor sparse_cursor(areas, origin);
    for (Item& it : items) {
        if (it.major) continue;
        ReferenceCursor dense_cursor(areas, origin);
        ReferenceCursor& cursor = dense ? dense_cursor : sparse_cursor;
        if (it.minor) cursor.to_minor(it.minor->start);
        cursor.fit(it.major_span, it.minor_span, minor_end, it.minor.has_value());
        if (!it.minor) it.minor = GridSpan{cursor.position().minor, cursor.position().minor + it.minor_span};
        it.major = GridSpan{cursor.position().major, cursor.position().major + it.major_span};
        areas.push_back(area(it));
        cursor.passed_new_area(it.minor->end);
        cover(major_extent, *it.major);
        cover(minor_extent, *it.minor);
    }
    GridPlacementResult result;
    for (const Item& it : items) {
        result.areas.push_back(row_flow ? GridArea{*it.minor, *it.major} : GridArea{*it.major, *it.minor});
    }
    // Without explicit tracks an axis ends at the last item's end line.
    auto trim_end = [&](GridSpan& extent, std::int64_t explicit_tracks, bool major_axis) {
        if (explicit_tracks != 0 || items.empty()) return;
        extent.end = extent.start;
        for (const Item& it : items)
            extent.end = std::max(extent.end, (major_axis ? it.major : it.minor)->end);
    };
    trim_end(major_extent, explicit_major, true);
    trim_end(minor_extent, explicit_minor, false);
    result.columns = row_flow ? minor_extent : major_extent;
    result.rows = row_flow ? major_extent : minor_extent;
    return result;
}

// Small random grids: 0 to 5 explicit tracks per axis, items auto in both axes, locked to a line of either
// axis or definite in both, with spans, negative lines and lines outside the explicit grid.
struct RandomGrid {
    std::vector<GridPlacement> columns, rows;
    std::int64_t explicit_columns = 0, explicit_rows = 0;
};

RandomGrid random_grid(std::mt19937& rng) {
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    RandomGrid g;
    g.explicit_columns = below(6);
    g.explicit_rows = below(6);
    const int max_span = 1 + below(4);
    const int auto_share = below(4);  // in 4: how many items stay auto in both axes
    auto span = [&] { return GridLine::span(static_cast<std::int16_t>(1 + below(max_span))); };
    auto line = [&](std::int64_t explicit_tracks) {
        const int reach = static_cast<int>(explicit_tracks) + 2;
        const int v = below(2 * reach + 1) - reach;
        return GridLine::line(static_cast<std::int16_t>(v == 0 ? 1 : v));
    };
    auto axis = [&](std::int64_t explicit_tracks) -> GridPlacement {
        switch (below(6)) {
            case 0:
                return {line(explicit_tracks), GridLine::auto_()};
            case 1:
                return {line(explicit_tracks), span()};
            case 2:
                return {span(), line(explicit_tracks)};
            case 3:
                return {line(explicit_tracks), line(explicit_tracks)};
            case 4:
                return {span(), GridLine::auto_()};
            default:
                return {};
        }
    };
    const int n = 1 + below(below(8) == 0 ? 120 : 24);
    for (int i = 0; i < n; ++i) {
        const bool all_auto = below(4) < auto_share;
        g.columns.push_back(all_auto ? GridPlacement{span(), GridLine::auto_()} : axis(g.explicit_columns));
        g.rows.push_back(all_auto ? GridPlacement{span(), GridLine::auto_()} : axis(g.explicit_rows));
    }
    return g;
}

TEST(GridPlacement, MatchesTheReferencePlacementOnRandomGrids) {
    std::mt19937 rng(8'5);
    for (int i = 0; i < 6000; ++i) {
        const RandomGrid g = random_grid(rng);
        const auto flow = static_cast<GridAutoFlow>(i % 4);
        const GridPlacementResult expected =
            reference_placement(g.columns, g.rows, g.explicit_columns, g.explicit_rows, flow);
        const GridPlacementResult r =
            place_grid_items(g.columns, g.rows, g.explicit_columns, g.explicit_rows, flow);
        ASSERT_EQ(r.areas, expected.areas) << "grid " << i << ", flow " << static_cast<int>(flow);
        ASSERT_EQ(r.columns, expected.columns) << "grid " << i;
        ASSERT_EQ(r.rows, expected.rows) << "grid " << i;
    }
}

// Dense packing of long runs of one shape, where the engine's searches resume the furthest: items of spans 1
// to 3 filling around blockers, checked against the reference item by item.
TEST(GridPlacement, DensePackingOfManyItemsMatchesTheReference) {
    std::mt19937 rng(8'52);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (GridAutoFlow flow : {GridAutoFlow::RowDense, GridAutoFlow::ColumnDense}) {
        for (int grid = 0; grid < 6; ++grid) {
            std::vector<GridPlacement> major, minor;
            for (int i = 0; i < 400; ++i) {
                if (below(40) == 0) {
                    major.push_back(
                        {GridLine::line(static_cast<std::int16_t>(1 + below(60))), GridLine::auto_()});
                    minor.push_back(
                        {GridLine::line(static_cast<std::int16_t>(1 + below(5))), GridLine::auto_()});
                } else {
                    major.push_back(
                        {GridLine::span(static_cast<std::int16_t>(1 + below(below(4) == 0 ? 3 : 1))),
                         GridLine::auto_()});
                    minor.push_back(
                        {GridLine::span(static_cast<std::int16_t>(1 + below(3))), GridLine::auto_()});
                }
            }
            const bool row_flow = flow == GridAutoFlow::RowDense;
            const auto& columns = row_flow ? minor : major;
            const auto& rows = row_flow ? major : minor;
            const std::int64_t ec = row_flow ? 5 : 0, er = row_flow ? 0 : 5;
            const GridPlacementResult expected = reference_placement(columns, rows, ec, er, flow);
            const GridPlacementResult r = place_grid_items(columns, rows, ec, er, flow);
            ASSERT_EQ(r.areas, expected.areas) << "grid " << grid;
            ASSERT_EQ(r.rows, expected.rows) << "grid " << grid;
            ASSERT_EQ(r.columns, expected.columns) << "grid " << grid;
        }
    }
}

}  // namespace
}  // namespace box_layout
