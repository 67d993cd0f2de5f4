// Grid layout: the explicit grid's repeat() expansion and its clamps (css-grid-2 §7.2), the placement
// algorithm (§8.5), flexible track sizing (§12.7) and bad input. Layouts against Chromium live in the oracle
// fixtures (data/grid); these cases pin the hard steps with numbers worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box-layout/box_layout.h"
#include "box-layout/grid/placement.h"
#include "box-layout/grid/explicit_grid.h"

namespace box_layout {
namespace {

class NoCalc : public CalcResolver {
  public:
    float resolve_calc(CalcHandle, float) override { return 0; }
};

TrackSizing px(float v) {
    return TrackSizing::fixed(LengthPercentage::length(v));
}
TemplateComponent single(TrackSizing t) {
    return TemplateComponent::track(t);
}
TemplateComponent repeat(RepeatCount::Kind kind, std::uint32_t count, std::vector<TrackSizing> tracks) {
    return TemplateComponent::repetition(RepeatCount{kind, count}, std::move(tracks));
}

TEST(GridTracks, HugeRepeatCountIsClampedWithoutExpanding) {
    NoCalc calc;
    const ExplicitTracks t =
        expand_track_list({repeat(RepeatCount::Kind::Count, 100000000, {px(10)})}, {}, 0, calc);
    EXPECT_EQ(t.track_count, kGridMaxTracks);
    EXPECT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.patterns.size(), 1u);

    // A pattern of two tracks keeps whole repetitions within the limit.
    const ExplicitTracks two =
        expand_track_list({repeat(RepeatCount::Kind::Count, 100000000, {px(1), px(2)})}, {}, 0, calc);
    EXPECT_EQ(two.track_count, kGridMaxTracks);
    EXPECT_EQ(two.runs.front().reps, kGridMaxTracks / 2);

    // Tracks after a full list are dropped; a repetition that does not fit is cut.
    const ExplicitTracks cut = expand_track_list(
        {single(px(5)), repeat(RepeatCount::Kind::Count, 100000000, {px(1), px(2), px(3)}), single(px(7))},
        {}, 0, calc);
    EXPECT_EQ(cut.track_count, kGridMaxTracks);
    EXPECT_LE(cut.runs.size(), 3u);
}

TEST(GridTracks, AutoRepetitionCounts) {
    NoCalc calc;
    const TrackSizing minmax{MinTrackSizing::length(LengthPercentage::length(50)), MaxTrackSizing::flex(1)};
    struct Case {
        std::vector<TemplateComponent> list;
        RepeatSpace space;
        float gap;
        std::int64_t tracks;
    };
    const Case cases[] = {
        // The largest count that fits: 3 × 100 + 2 × 10 ≤ 350.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(100)})}, {350.0f, {}, {}}, 10, 3},
        // Exactly filling counts.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(100)})}, {300.0f, {}, {}}, 0, 3},
        // The other tracks and their gutters take room first: 40 + 10 + n × (60 + 10) ≤ 300.
        {{single(px(40)), repeat(RepeatCount::Kind::AutoFit, 0, {px(60)})}, {300.0f, {}, {}}, 10, 1 + 3},
        // A flexible maximum counts as its fixed minimum.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {minmax})}, {220.0f, {}, {}}, 0, 4},
        // Without a definite size the max size limits; without either the min size is filled.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(100)})}, {{}, 250.0f, {}}, 0, 2},
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(100)})}, {{}, {}, 250.0f}, 0, 3},
        // Nothing definite, or less room than one repetition: one.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(100)})}, {}, 0, 1},
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(100)})}, {50.0f, {}, {}}, 0, 1},
        // Invalid: an intrinsic or flexible track inside, or a second auto repeat: each repeats once.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {TrackSizing::flex(1)})}, {500.0f, {}, {}}, 0, 1},
        {{repeat(RepeatCount::Kind::AutoFill, 0, {TrackSizing::auto_()})}, {500.0f, {}, {}}, 0, 1},
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(10)}), repeat(RepeatCount::Kind::AutoFit, 0, {px(10)})},
         {500.0f, {}, {}},
         0,
         2},
        // Zero-sized tracks cannot fill anything: one.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(0)})}, {500.0f, {}, {}}, 0, 1},
        // A tiny track in a huge box stays within the track limit.
        {{repeat(RepeatCount::Kind::AutoFill, 0, {px(0.001f)})}, {1.0e9f, {}, {}}, 0, kGridMaxTracks},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(expand_track_list(c.list, c.space, c.gap, calc).track_count, c.tracks) << "case " << i;
    }
}

GridPlacement lines(GridLine start, GridLine end = GridLine::auto_()) {
    return {start, end};
}

TEST(GridPlacement, DefiniteLines) {
    struct Case {
        GridPlacement placement;
        std::int64_t explicit_tracks;
        std::optional<GridSpan> expected;
        std::int64_t span;
    };
    const Case cases[] = {
        {lines(GridLine::line(2)), 3, GridSpan{1, 2}, 1},
        {lines(GridLine::line(3), GridLine::line(1)), 3, GridSpan{0, 2}, 1},  // reversed lines swap
        {lines(GridLine::line(2), GridLine::line(2)), 3, GridSpan{1, 2}, 1},  // equal lines span one
        {lines(GridLine::line(-1)), 3, GridSpan{3, 4}, 1},                    // the last explicit line
        {lines(GridLine::line(-6)), 3, GridSpan{-2, -1}, 1},                  // before the explicit grid
        {lines(GridLine::span(2), GridLine::line(-1)), 3, GridSpan{1, 3}, 1},
        {lines(GridLine::line(2), GridLine::span(3)), 3, GridSpan{1, 4}, 1},
        {lines(GridLine::line(0)), 3, std::nullopt, 1},                     // 0 is auto
        {lines(GridLine::span(2), GridLine::span(5)), 3, std::nullopt, 2},  // the end span is dropped
        {lines(GridLine::auto_(), GridLine::span(4)), 3, std::nullopt, 4},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::int64_t span = 0;
        EXPECT_EQ(resolve_definite_placement(cases[i].placement, cases[i].explicit_tracks, span),
                  cases[i].expected)
            << "case " << i;
        EXPECT_EQ(span, cases[i].span) << "case " << i;
    }
}

TEST(GridPlacement, SparseAndDenseAutoPlacement) {
    // Three columns: a span-2 item, a span-3 item that must wrap, then a single one. Sparse packing leaves
    // the hole after the first item; dense packing fills it with the last.
    const std::vector<GridPlacement> columns = {lines(GridLine::span(2)), lines(GridLine::span(3)), {}};
    const std::vector<GridPlacement> rows(3);
    const GridPlacementResult sparse = place_grid_items(columns, rows, 3, 0, GridAutoFlow::Row);
    EXPECT_EQ(sparse.areas[0], (GridArea{{0, 2}, {0, 1}}));
    EXPECT_EQ(sparse.areas[1], (GridArea{{0, 3}, {1, 2}}));
    EXPECT_EQ(sparse.areas[2], (GridArea{{0, 1}, {2, 3}}));
    const GridPlacementResult dense = place_grid_items(columns, rows, 3, 0, GridAutoFlow::RowDense);
    EXPECT_EQ(dense.areas[2], (GridArea{{2, 3}, {0, 1}}));
    EXPECT_EQ(dense.rows, (GridSpan{0, 2}));

    // Column flow fills columns first over two explicit rows.
    const GridPlacementResult by_column =
        place_grid_items(std::vector<GridPlacement>(3), rows, 0, 2, GridAutoFlow::Column);
    EXPECT_EQ(by_column.areas[1], (GridArea{{0, 1}, {1, 2}}));
    EXPECT_EQ(by_column.areas[2], (GridArea{{1, 2}, {0, 1}}));
    EXPECT_EQ(by_column.columns, (GridSpan{0, 2}));
}

TEST(GridPlacement, LockedRowsAndDefiniteColumns) {
    // Items locked to row 1 go before the others; an item with a definite column behind the cursor moves to
    // the next row; an item wider than the grid adds columns at the end.
    const std::vector<GridPlacement> columns = {{}, lines(GridLine::line(1)), {}, lines(GridLine::span(5))};
    const std::vector<GridPlacement> rows = {lines(GridLine::line(1)), {}, lines(GridLine::line(1)), {}};
    const GridPlacementResult r = place_grid_items(columns, rows, 2, 0, GridAutoFlow::Row);
    EXPECT_EQ(r.areas[0], (GridArea{{0, 1}, {0, 1}}));
    EXPECT_EQ(r.areas[2], (GridArea{{1, 2}, {0, 1}}));
    EXPECT_EQ(r.areas[1], (GridArea{{0, 1}, {1, 2}}));
    EXPECT_EQ(r.areas[3], (GridArea{{0, 5}, {2, 3}}));
    EXPECT_EQ(r.columns, (GridSpan{0, 5}));
}

TEST(GridPlacement, CursorSkipsToTheEndOfPassedItems) {
    // Three columns: an item over rows 0-2 of the first, one in row 1 of the last, an auto item and a span-2
    // item. The span-2 item does not fit in row 1 (the item in the last column, not yet passed by the
    // cursor, blocks it), and the cursor then moves on to the end of the passed row-spanning item, row 3,
    // as in Chromium, leaving row 2 free. Dense packing, starting over from the first row, does the same.
    const std::vector<GridPlacement> columns = {{}, lines(GridLine::line(3)), {}, lines(GridLine::span(2))};
    const std::vector<GridPlacement> rows = {lines(GridLine::span(3)), lines(GridLine::line(2)), {}, {}};
    for (GridAutoFlow flow : {GridAutoFlow::Row, GridAutoFlow::RowDense}) {
        const GridPlacementResult r = place_grid_items(columns, rows, 3, 4, flow);
        EXPECT_EQ(r.areas[0], (GridArea{{0, 1}, {0, 3}}));
        EXPECT_EQ(r.areas[2], (GridArea{{1, 2}, {0, 1}}));
        EXPECT_EQ(r.areas[3], (GridArea{{0, 2}, {3, 4}}));
    }
}

// A grid container `width` wide with the given columns and one 10 px tall item per column.
std::vector<float> column_widths(float width, std::vector<TemplateComponent> template_columns,
                                 std::size_t items) {
    Tree tree;
    TreeHost host(tree);
    BoxStyle grid;
    grid.display = Display::Grid;
    grid.size.width = Dimension::length(width);
    grid.grid_template_columns = std::move(template_columns);
    std::vector<NodeId> children;
    for (std::size_t i = 0; i < items; ++i) {
        BoxStyle item;
        item.size.height = Dimension::length(10);
        children.push_back(tree.new_leaf(item));
    }
    const NodeId root = tree.new_with_children(grid, children);
    compute_root_layout(host, root, {AvailableSpace::definite(width), AvailableSpace::max_content()});
    std::vector<float> out;
    for (NodeId child : children) out.push_back(tree.unrounded_layout(child).size.width);
    return out;
}

TEST(GridSizing, FlexibleTracksShareTheFreeSpace) {
    // css-grid-2 §12.7.1: 300 px over 1fr 2fr.
    EXPECT_EQ(column_widths(300, {single(TrackSizing::flex(1)), single(TrackSizing::flex(2))}, 2),
              (std::vector<float>{100, 200}));
    // A flex factor sum below 1 counts as 1: 0.5fr and 0.25fr take half and a quarter.
    EXPECT_EQ(column_widths(400, {single(TrackSizing::flex(0.5f)), single(TrackSizing::flex(0.25f))}, 2),
              (std::vector<float>{200, 100}));
    // A track whose base size is larger than its share is treated as inflexible: minmax(250px, 1fr) keeps
    // 250 and 1fr gets the remaining 50.
    const TrackSizing at_least_250{MinTrackSizing::length(LengthPercentage::length(250)),
                                   MaxTrackSizing::flex(1)};
    EXPECT_EQ(column_widths(300, {single(at_least_250), single(TrackSizing::flex(1))}, 2),
              (std::vector<float>{250, 50}));
    // Fixed tracks and gutterless auto tracks: the auto track takes nothing when a flexible track is there.
    EXPECT_EQ(
        column_widths(300, {single(px(100)), single(TrackSizing::auto_()), single(TrackSizing::flex(1))}, 3),
        (std::vector<float>{100, 0, 200}));
}

TEST(GridSizing, SizeOnlyAnswerIsTheLaidOutSize) {
    // A container measured at a known width answers the size its final layout at that width takes, also
    // where the layout sizes the rows again (percentages, flexible rows, a max height) or measures items a
    // second time at their rows' heights (css-grid-2 §12.1 steps 3 and 4).
    const TrackSizing auto_ = TrackSizing::auto_();
    struct Case {
        std::vector<TemplateComponent> rows;
        Dimension min_height, max_height;
        LengthPercentage row_gap;
        bool ratio_item;
    };
    const Dimension none = Dimension::auto_();
    const std::vector<Case> cases = {
        {{}, none, none, LengthPercentage::length(4), false},
        {{single(TrackSizing::flex(1)), single(TrackSizing::flex(2))},
         none,
         Dimension::length(50),
         LengthPercentage::length(0),
         false},
        {{single(TrackSizing::fixed(LengthPercentage::percent(0.5f))), single(auto_)},
         none,
         none,
         LengthPercentage::percent(0.1f),
         false},
        {{}, Dimension::length(300), none, LengthPercentage::length(4), false},
        {{}, none, Dimension::length(40), LengthPercentage::length(4), true},
        {{single(TrackSizing::flex(1))}, Dimension::length(120), none, LengthPercentage::length(2), true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Tree tree;
        TreeHost host(tree);
        BoxStyle grid;
        grid.display = Display::Grid;
        grid.grid_template_columns = {single(px(200)), single(TrackSizing::flex(1)), single(auto_)};
        grid.grid_template_rows = c.rows;
        grid.min_size.height = c.min_height;
        grid.max_size.height = c.max_height;
        grid.gap = {LengthPercentage::length(4), c.row_gap};
        std::vector<NodeId> children;
        for (int k = 0; k < 10; ++k) {
            BoxStyle item;
            item.size = {Dimension::length(static_cast<float>(10 + 7 * k)),
                         Dimension::length(static_cast<float>(10 + 3 * k))};
            if (k % 4 == 1) item.grid_column = {GridLine::span(2), GridLine::auto_()};
            if (c.ratio_item && k == 2) {
                item.size = {none, none};
                item.aspect_ratio = 2.0f;
            }
            children.push_back(tree.new_leaf(item));
        }
        const NodeId node = tree.new_with_children(grid, children);
        LayoutInput request;
        request.run_mode = RunMode::ComputeSize;
        request.axis = RequestedAxis::Vertical;
        request.known_dimensions = {500.0f, std::nullopt};
        request.available_space = {AvailableSpace::definite(500), AvailableSpace::max_content()};
        const float measured = host.layout_child(node, request, nullptr).size.height;
        request.run_mode = RunMode::PerformLayout;
        request.axis = RequestedAxis::Both;
        const float laid_out = host.layout_child(node, request, nullptr).size.height;
        EXPECT_EQ(measured, laid_out) << "case " << i;
        EXPECT_GT(laid_out, 0) << "case " << i;
    }
}

TEST(GridSizing, ColumnsSizedForAMeasureFollowAChangedItem) {
    // A grid measured at a width and then laid out there sizes its columns once; an item that changes in
    // between sizes them again, as in a grid laid out with it from the start.
    auto sized = [](float w, float h) {
        BoxStyle s;
        s.size = {Dimension::length(w), Dimension::length(h)};
        return s;
    };
    auto build = [&sized](Tree& tree, float first_width, std::vector<NodeId>& children) {
        BoxStyle grid;
        grid.display = Display::Grid;
        grid.grid_template_columns = {single(TrackSizing::auto_()), single(TrackSizing::flex(1)),
                                      single(TrackSizing::auto_())};
        grid.gap = {LengthPercentage::length(4), LengthPercentage::length(4)};
        for (int k = 0; k < 6; ++k) children.push_back(tree.new_leaf(sized(k == 0 ? first_width : 20, 10)));
        return tree.new_with_children(grid, children);
    };
    LayoutInput request;
    request.run_mode = RunMode::ComputeSize;
    request.axis = RequestedAxis::Vertical;
    request.known_dimensions = {300.0f, std::nullopt};
    request.available_space = {AvailableSpace::definite(300), AvailableSpace::max_content()};

    Tree changed_tree, fresh_tree;
    TreeHost changed_host(changed_tree), fresh_host(fresh_tree);
    std::vector<NodeId> changed, fresh;
    const NodeId changed_grid = build(changed_tree, 10, changed);
    const NodeId fresh_grid = build(fresh_tree, 90, fresh);
    changed_host.layout_child(changed_grid, request, nullptr);
    changed_tree.set_style(changed[0], sized(90, 10));
    request.run_mode = RunMode::PerformLayout;
    request.axis = RequestedAxis::Both;
    changed_host.layout_child(changed_grid, request, nullptr);
    fresh_host.layout_child(fresh_grid, request, nullptr);
    for (std::size_t k = 0; k < changed.size(); ++k) {
        EXPECT_EQ(changed_tree.unrounded_layout(changed[k]).location.x,
                  fresh_tree.unrounded_layout(fresh[k]).location.x)
            << "item " << k;
        EXPECT_EQ(changed_tree.unrounded_layout(changed[k]).size.width,
                  fresh_tree.unrounded_layout(fresh[k]).size.width)
            << "item " << k;
    }
    EXPECT_EQ(fresh_tree.unrounded_layout(fresh[1]).location.x, 94);
}

TEST(GridSizing, HugeRepeatLaysOutInBoundedTime) {
    // repeat(100000000, 1px) is clamped to kGridMaxTracks tracks, kept as one run: the item on the last line
    // sits kGridMaxTracks − 1 px in.
    Tree tree;
    TreeHost host(tree);
    BoxStyle grid;
    grid.display = Display::Grid;
    grid.grid_template_columns = {repeat(RepeatCount::Kind::Count, 100000000, {px(1)})};
    grid.grid_template_rows = {repeat(RepeatCount::Kind::Count, 100000000, {px(1)})};
    BoxStyle last;
    last.grid_column = lines(GridLine::line(-2));
    last.grid_row = lines(GridLine::line(-2));
    BoxStyle first;
    first.grid_column = lines(GridLine::span(3));
    const NodeId a = tree.new_leaf(last), b = tree.new_leaf(first);
    const NodeId root = tree.new_with_children(grid, std::vector<NodeId>{a, b});
    compute_root_layout(host, root, {AvailableSpace::definite(800), AvailableSpace::max_content()});
    EXPECT_FLOAT_EQ(tree.unrounded_layout(a).location.x, static_cast<float>(kGridMaxTracks - 1));
    EXPECT_FLOAT_EQ(tree.unrounded_layout(a).size.width, 1);
    EXPECT_FLOAT_EQ(tree.unrounded_layout(b).size.width, 3);
    EXPECT_FLOAT_EQ(tree.unrounded_layout(root).size.height, static_cast<float>(kGridMaxTracks));
}

TEST(GridSizing, BadNumbersGiveFiniteLayouts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf, -50.0f, 3.0e38f}) {
        Tree tree;
        TreeHost host(tree);
        BoxStyle grid;
        grid.display = Display::Grid;
        grid.gap = {LengthPercentage::length(bad), LengthPercentage::percent(bad)};
        grid.grid_template_columns = {
            single(px(bad)), single(TrackSizing::flex(bad)),
            repeat(RepeatCount::Kind::AutoFill, 0, {px(bad)}),
            single({MinTrackSizing::auto_(), MaxTrackSizing::fit_content(LengthPercentage::length(bad))})};
        grid.grid_auto_rows = {TrackSizing::flex(bad), px(bad)};
        std::vector<NodeId> children;
        for (int i = 0; i < 6; ++i) {
            BoxStyle item;
            item.size.width = Dimension::length(bad);
            item.margin.left = LengthPercentageAuto::length(bad);
            item.grid_row = lines(GridLine::span(static_cast<std::int16_t>(1 + i)));
            children.push_back(tree.new_leaf(item));
        }
        const NodeId root = tree.new_with_children(grid, children);
        compute_root_layout(host, root, {AvailableSpace::definite(bad), AvailableSpace::definite(bad)});
        for (NodeId n : children) {
            const Layout& l = tree.unrounded_layout(n);
            EXPECT_FALSE(std::isnan(l.location.x) || std::isnan(l.location.y) || std::isnan(l.size.width) ||
                         std::isnan(l.size.height))
                << "bad value " << bad;
        }
    }
}

TEST(GridSizing, ExtremeLinesAndSpansStayBounded) {
    // Items on the farthest lines both ways, and auto-placed items with the largest spans.
    Tree tree;
    TreeHost host(tree);
    BoxStyle grid;
    grid.display = Display::Grid;
    std::vector<NodeId> children;
    for (int i = 0; i < 50; ++i) {
        BoxStyle item;
        item.grid_column =
            i % 2 ? lines(GridLine::line(32767), GridLine::line(-32768)) : lines(GridLine::span(32767));
        item.grid_row = lines(GridLine::span(32767));
        children.push_back(tree.new_leaf(item));
    }
    const NodeId root = tree.new_with_children(grid, children);
    compute_root_layout(host, root, {AvailableSpace::definite(800), AvailableSpace::max_content()});
    EXPECT_FLOAT_EQ(tree.unrounded_layout(root).size.width, 800);
}

}  // namespace
}  // namespace box_layout
