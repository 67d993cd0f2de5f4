#include "design-core/vector/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace design_core {
namespace {

Anchor corner(float x, float y) {
    return Anchor{std::nullopt, std::nullopt, Point{x, y}};
}

VectorPath open_path(std::initializer_list<Anchor> anchors) {
    return VectorPath{anchors, false};
}

float dist(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// ---- Writing path data ----

TEST(VectorPathData, WritesSegmentsRelativeToOrigin) {
    struct Case {
        const char* name;
        VectorPath path;
        Point origin;
        const char* d;
    };
    Anchor smooth_end{Point{14, 8}, std::nullopt, Point{20, 0}};
    Anchor smooth_start{std::nullopt, Point{12, 8}, Point{10, 5.5f}};
    const Case cases[] = {
        {"empty", VectorPath{}, {0, 0}, ""},
        {"one anchor", open_path({corner(3, 4)}), {0, 0}, "M3 4"},
        {"one anchor closed", VectorPath{{corner(3, 4)}, true}, {0, 0}, "M3 4 Z"},
        {"line", open_path({corner(10, 20), corner(110, 20)}), {10, 20}, "M0 0 L100 0"},
        {"curve",
         open_path({corner(0, 0), smooth_start, smooth_end}),
         {0, 0},
         "M0 0 L10 5.5 C12 8 14 8 20 0"},
        {"closing segment written out",
         VectorPath{{corner(0, 0), corner(10, 0), corner(0, 10)}, true},
         {0, 0},
         "M0 0 L10 0 L0 10 L0 0 Z"},
        {"rounded to hundredths",
         open_path({corner(1.005f, -2.499f), corner(3.0f, 0)}),
         {0, 0},
         "M1.01 -2.5 L3 0"},
        {"only an incoming handle",
         open_path({corner(0, 0), Anchor{Point{5, 5}, std::nullopt, Point{10, 0}}}),
         {0, 0},
         "M0 0 C0 0 5 5 10 0"},
        {"only an outgoing handle",
         open_path({Anchor{std::nullopt, Point{5, 5}, Point{0, 0}}, corner(10, 0)}),
         {0, 0},
         "M0 0 C5 5 10 0 10 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.path.to_d(c.origin), c.d) << c.name;
}

// ---- Reading path data ----

TEST(VectorPathData, ReadsTheSubset) {
    struct Case {
        const char* d;
        VectorPath path;
    };
    const Case cases[] = {
        {"M0,0L10,10", open_path({corner(0, 0), corner(10, 10)})},
        {"M10-5", open_path({corner(10, -5)})},
        {"M1e-3 -.5", open_path({corner(0.001f, -0.5f)})},
        // Implicit repeats: further pairs after M (and L) are more lines.
        {"M0 0 10 0 10 10", open_path({corner(0, 0), corner(10, 0), corner(10, 10)})},
        {"M0 0 L1 1 2 2 3 3", open_path({corner(0, 0), corner(1, 1), corner(2, 2), corner(3, 3)})},
        {"M0 0 H5 6 V7", open_path({corner(0, 0), corner(5, 0), corner(6, 0), corner(6, 7)})},
        {"H4", open_path({corner(4, 0)})},
        {"V4", open_path({corner(0, 4)})},
        {"L4 5", open_path({corner(4, 5)})},
        // A second M continues the one contour.
        {"M0 0 M5 5", open_path({corner(0, 0), corner(5, 5)})},
        {"M0 0\t\r\n,L 1 1", open_path({corner(0, 0), corner(1, 1)})},
        // Control points equal to their anchors are no handles.
        {"M0 0 C0 0 10 10 10 10", open_path({corner(0, 0), corner(10, 10)})},
        {"M0 0 C1 2 3 4 5 6 C7 8 9 10 11 12", open_path({Anchor{std::nullopt, Point{1, 2}, Point{0, 0}},
                                                         Anchor{Point{3, 4}, Point{7, 8}, Point{5, 6}},
                                                         Anchor{Point{9, 10}, std::nullopt, Point{11, 12}}})},
        // Closing: a duplicate last anchor folds into the first.
        {"M0 0 L10 0 L0 10 L0 0 Z", VectorPath{{corner(0, 0), corner(10, 0), corner(0, 10)}, true}},
        {"M0 0 L10 0 L0 10 L0.005 0 z", VectorPath{{corner(0, 0), corner(10, 0), corner(0, 10)}, true}},
        {"M0 0 L10 0 L0 10 C3 3 2 2 0 0 Z", VectorPath{{Anchor{Point{2, 2}, std::nullopt, Point{0, 0}},
                                                        Anchor{std::nullopt, std::nullopt, Point{10, 0}},
                                                        Anchor{std::nullopt, Point{3, 3}, Point{0, 10}}},
                                                       true}},
        // Only more than two anchors fold.
        {"M0 0 L0 0 Z", VectorPath{{corner(0, 0), corner(0, 0)}, true}},
        // A Z in the middle closes the path; the scan goes on.
        {"M0 0 Z L5 5", VectorPath{{corner(0, 0), corner(5, 5)}, true}},
    };
    for (const auto& c : cases) {
        auto got = parse_d(c.d);
        ASSERT_TRUE(got.has_value()) << c.d;
        EXPECT_EQ(*got, c.path) << c.d;
    }
}

TEST(VectorPathData, RefusesEverythingOutsideTheSubset) {
    const char* cases[] = {
        "",
        "   ",
        "Z",
        "m10 10",  // relative commands
        "M0 0 l10 10",
        "M0 0 A5 5 0 0 1 10 10",  // arcs
        "M0 0 a5 5 0 0 1 10 10",
        "M0 0 Q1 1 2 2",  // quadratics
        "M0 0 S1 1 2 2",
        "M0 0 T1 1",
        "M+1 2",
        "M1E3 2",
        "C1 2 3 4 5 6",     // a curve needs a previous anchor
        "M0 0 C1 2 3 4 5",  // missing argument
        "M0 0 C1 2 3 4 5 L6",
        "M0",
        "M0 0 L1",
        "M1.2.3 4",  // a number that does not parse
        "M1e 2",
        "M- 2",
        "M1e99 0",  // overflows a float
        "M0 0 L1 1 \xc3\xa9",
        "M0 0 L1 1 #",
    };
    for (const char* d : cases) EXPECT_FALSE(parse_d(d).has_value()) << d;
}

TEST(VectorPathData, BoundsOutsideText) {
    // Size: text longer than the limit is refused before it is scanned.
    std::string big(MAX_PATH_DATA_BYTES + 1, ' ');
    big.replace(0, 4, "M0 0");
    EXPECT_FALSE(parse_d(big).has_value());

    // Count: one more anchor than the limit is refused.
    std::string many = "M0 0";
    for (std::size_t i = 1; i < MAX_PATH_ANCHORS; ++i) many += " 1 1";
    auto at_limit = parse_d(many);
    ASSERT_TRUE(at_limit.has_value());
    EXPECT_EQ(at_limit->points.size(), MAX_PATH_ANCHORS);
    many += " 2 2";
    EXPECT_FALSE(parse_d(many).has_value());
}

TEST(VectorPathData, RoundTripsWhatItWrites) {
    const VectorPath paths[] = {
        open_path({corner(0, 0), corner(10.25f, 5.5f)}),
        VectorPath{{corner(0, 0), corner(10, 0), corner(0, 10)}, true},
        open_path({Anchor{std::nullopt, Point{1, 2}, Point{0, 0}},
                   Anchor{Point{3, 4}, Point{7, 8}, Point{5, 6}},
                   Anchor{Point{9, 10}, std::nullopt, Point{11, 12}}}),
        // Closed with handles on the closing segment: the first anchor's incoming handle survives.
        VectorPath{{Anchor{Point{-5, 5}, Point{5, -5}, Point{0, 0}},
                    Anchor{Point{15, -5}, Point{25, 5}, Point{20, 0}},
                    Anchor{Point{25, 15}, Point{15, 25}, Point{20, 20}}},
                   true},
    };
    for (const auto& path : paths) {
        std::string d = path.to_d(Point{0, 0});
        auto back = parse_d(d);
        ASSERT_TRUE(back.has_value()) << d;
        EXPECT_EQ(*back, path) << d;
        EXPECT_EQ(back->to_d(Point{0, 0}), d);
    }
}

// ---- Segments and flattening ----

TEST(VectorPathGeometry, SegmentCountsAndKinds) {
    EXPECT_TRUE(VectorPath{}.segments().empty());
    EXPECT_TRUE((VectorPath{{corner(1, 1)}, true}).segments().empty());
    EXPECT_EQ(open_path({corner(0, 0), corner(1, 0), corner(1, 1)}).segments().size(), 2u);
    auto closed = VectorPath{{corner(0, 0), corner(1, 0), corner(1, 1)}, true}.segments();
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[2], Segment(Segment::Line{Point{0, 0}}));

    auto mixed = open_path({Anchor{std::nullopt, Point{1, 1}, Point{0, 0}},
                            Anchor{Point{2, 2}, std::nullopt, Point{3, 0}}, corner(6, 0)})
                     .segments();
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0], Segment(Segment::Cubic{Point{0, 0}, Point{1, 1}, Point{2, 2}, Point{3, 0}}));
    EXPECT_EQ(mixed[1], Segment(Segment::Line{Point{6, 0}}));
}

TEST(VectorPathGeometry, FlattenSamplesCurvesAtFixedDensity) {
    EXPECT_TRUE(VectorPath{}.flatten().empty());
    auto line = open_path({corner(0, 0), corner(10, 0), corner(10, 10)}).flatten();
    EXPECT_EQ(line, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}}));

    // A quarter-circle-like cubic: 1 start point + 24 samples, the last exactly on the end anchor, and
    // every sample within the control polygon's hull tolerance of the true curve.
    VectorPath arc = open_path({Anchor{std::nullopt, Point{0, 44.772f}, Point{0, 100}},
                                Anchor{Point{44.772f, 0}, std::nullopt, Point{100, 0}}});
    auto pts = arc.flatten();
    ASSERT_EQ(pts.size(), 25u);
    EXPECT_EQ(pts.front(), (Point{0, 100}));
    EXPECT_EQ(pts.back(), (Point{100, 0}));
    for (const auto& p : pts) {
        // The cubic approximation of a circle of radius 100 about (100, 100) deviates less than 0.03%.
        EXPECT_NEAR(dist(p, Point{100, 100}), 100.0f, 0.03f);
    }
    // Neighbouring samples are close enough that the polyline never strays far from the curve.
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_LT(dist(pts[i - 1], pts[i]), 7.0f);
}

// ---- Hit testing ----

TEST(VectorPathGeometry, NearestSegment) {
    EXPECT_FALSE(open_path({corner(5, 5)}).nearest_segment(Point{5, 5}).has_value());
    EXPECT_FALSE(VectorPath{}.nearest_segment(Point{0, 0}).has_value());

    VectorPath square{{corner(0, 0), corner(100, 0), corner(100, 100), corner(0, 100)}, true};
    struct Case {
        Point p;
        std::size_t segment;
        float t;
        float distance;
    };
    const Case cases[] = {
        {{50, -3}, 0, 0.5f, 3},   {{104, 25}, 1, 0.25f, 4},
        {{25, 101}, 2, 0.75f, 1}, {{-2, 50}, 3, 0.5f, 2},  // the closing segment
        {{100, 0}, 0, 1.0f, 0},                            // on a junction: the earlier segment, at its end
        {{0, 0}, 0, 0.0f, 0},  // the very first point wins over the closing segment's end
    };
    for (const auto& c : cases) {
        auto hit = square.nearest_segment(c.p);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->segment, c.segment) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(hit->t, c.t) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.p.x << "," << c.p.y;
    }

    // On a cubic the samples follow the curve, not the chord.
    VectorPath bump = open_path({Anchor{std::nullopt, Point{0, -40}, Point{0, 0}},
                                 Anchor{Point{100, -40}, std::nullopt, Point{100, 0}}});
    auto hit = bump.nearest_segment(Point{50, -30});
    ASSERT_TRUE(hit.has_value());
    EXPECT_FLOAT_EQ(hit->t, 0.5f);
    EXPECT_NEAR(hit->distance, 0.0f, 1e-4f);  // B(0.5).y = 0.75 × −40
}

// ---- Splitting ----

TEST(VectorPathEdit, InsertPointOnLine) {
    VectorPath path = open_path({corner(0, 0), corner(10, 20)});
    EXPECT_FALSE(path.insert_point(1, 0.5f).has_value());
    auto at = path.insert_point(0, 0.5f);
    ASSERT_EQ(at, std::optional<std::size_t>(1));
    EXPECT_EQ(path, open_path({corner(0, 0), corner(5, 10), corner(10, 20)}));
}

TEST(VectorPathEdit, InsertPointOnCubicKeepsTheShape) {
    VectorPath path = open_path({Anchor{std::nullopt, Point{0, -40}, Point{0, 0}},
                                 Anchor{Point{100, -40}, std::nullopt, Point{100, 0}}});
    std::vector<Point> before;
    auto cubic = std::get<Segment::Cubic>(path.segments()[0]);
    for (float t : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}) {
        float u = 1 - t;
        before.push_back(Point{u * u * u * cubic.from.x + 3 * u * u * t * cubic.c1.x +
                                   3 * u * t * t * cubic.c2.x + t * t * t * cubic.to.x,
                               u * u * u * cubic.from.y + 3 * u * u * t * cubic.c1.y +
                                   3 * u * t * t * cubic.c2.y + t * t * t * cubic.to.y});
    }
    ASSERT_EQ(path.insert_point(0, 0.5f), std::optional<std::size_t>(1));
    ASSERT_EQ(path.points.size(), 3u);
    EXPECT_EQ(path.points[1].point, (Point{50, -30}));
    EXPECT_EQ(path.points[1].in_handle, (Point{25, -30}));
    EXPECT_EQ(path.points[1].out_handle, (Point{75, -30}));
    EXPECT_EQ(path.points[0].out_handle, (Point{0, -20}));
    EXPECT_EQ(path.points[2].in_handle, (Point{100, -20}));
    // Every point of the old curve still lies on the new outline.
    for (Point p : before) EXPECT_LT(path.nearest_segment(p)->distance, 1.2f);
    // And the two halves meet the old curve at their sample points.
    auto flat = path.flatten();
    for (Point p : flat) {
        VectorPath original = open_path({Anchor{std::nullopt, Point{0, -40}, Point{0, 0}},
                                         Anchor{Point{100, -40}, std::nullopt, Point{100, 0}}});
        EXPECT_LT(original.nearest_segment(p)->distance, 1.2f);
    }
}

TEST(VectorPathEdit, InsertPointOnClosingSegmentAppends) {
    VectorPath tri{{corner(0, 0), corner(10, 0), Anchor{std::nullopt, Point{0, 5}, Point{0, 10}}}, true};
    ASSERT_EQ(tri.insert_point(2, 0.5f), std::optional<std::size_t>(3));
    ASSERT_EQ(tri.points.size(), 4u);
    // The segment from (0,10) back to (0,0) was a cubic (outgoing handle): both neighbours get handles.
    EXPECT_TRUE(tri.points[0].in_handle.has_value());
    EXPECT_EQ(tri.points[2].out_handle, (Point{0, 7.5f}));
    EXPECT_EQ(tri.points[3].point.x, 0.0f);
}

// ---- Smooth points ----

TEST(VectorPathEdit, ToggleSmooth) {
    // A smooth anchor (even with only one handle) becomes a corner.
    VectorPath one = open_path({Anchor{std::nullopt, Point{3, 3}, Point{0, 0}}, corner(10, 0)});
    one.toggle_smooth(0);
    EXPECT_EQ(one.points[0], corner(0, 0));

    // An open end gets a short handle away from its neighbour and a third towards it.
    VectorPath two = open_path({corner(0, 0), corner(60, 0)});
    two.toggle_smooth(0);
    EXPECT_EQ(two.points[0].in_handle, (Point{-10, 0}));
    EXPECT_EQ(two.points[0].out_handle, (Point{20, 0}));
    two.toggle_smooth(1);
    EXPECT_EQ(two.points[1].in_handle, (Point{40, 0}));
    EXPECT_EQ(two.points[1].out_handle, (Point{70, 0}));

    // An interior anchor: parallel to prev→next, a third of the way to each.
    VectorPath three = open_path({corner(0, 0), corner(30, 30), corner(60, 0)});
    three.toggle_smooth(1);
    EXPECT_EQ(three.points[1].in_handle, (Point{30 - 10 * std::sqrt(2.0f), 30}));
    EXPECT_FLOAT_EQ(three.points[1].out_handle->x, 30 + 10 * std::sqrt(2.0f));

    // A closed path wraps around for the neighbours of its first anchor.
    VectorPath closed{{corner(0, 0), corner(30, 0), corner(0, 30)}, true};
    closed.toggle_smooth(0);
    ASSERT_TRUE(closed.points[0].in_handle.has_value());
    EXPECT_FLOAT_EQ(closed.points[0].in_handle->x, -10 / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(closed.points[0].in_handle->y, 10 / std::sqrt(2.0f));

    // No usable direction: nothing changes. Out of range: nothing changes.
    VectorPath lone = open_path({corner(5, 5)});
    lone.toggle_smooth(0);
    lone.toggle_smooth(7);
    EXPECT_EQ(lone, open_path({corner(5, 5)}));
    VectorPath same = open_path({corner(5, 5), corner(0, 0), corner(5, 5)});
    same.toggle_smooth(1);
    EXPECT_EQ(same.points[1], corner(0, 0));
}

TEST(VectorPathEdit, MapTouchesPointsAndPresentHandles) {
    VectorPath path = open_path({Anchor{std::nullopt, Point{1, 1}, Point{0, 0}}, corner(2, 2)});
    path.map([](Point p) { return Point{p.x * 2 + 1, p.y - 1}; });
    EXPECT_EQ(path, open_path({Anchor{std::nullopt, Point{3, 0}, Point{1, -1}}, corner(5, 1)}));
}

}  // namespace
}  // namespace design_core

namespace design_core {
namespace {

// Outside text never crashes or hangs the reader: random mixes of the subset's own characters and a
// few strangers, and whatever reads back writes out and reads again the same.
TEST(VectorPathData, SurvivesGarbage) {
    const std::string alphabet = "MLHVCZz0123456789.-e ,\t+aAqQ#(\xc3";
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::size_t read = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        std::size_t n = next() % 48;
        for (std::size_t k = 0; k < n; ++k) text += alphabet[next() % (next() % 2 ? 20 : alphabet.size())];
        auto path = parse_d(text);
        if (!path) continue;
        ++read;
        for (const Anchor& a : path->points) {
            ASSERT_TRUE(std::isfinite(a.point.x) && std::isfinite(a.point.y)) << text;
        }
        std::string d = path->to_d(Point{0, 0});
        auto again = parse_d(d);
        ASSERT_TRUE(again.has_value()) << text << " -> " << d;
        EXPECT_EQ(again->to_d(Point{0, 0}), d) << text;
    }
    EXPECT_GT(read, 100u);  // the generator does reach valid texts
}

}  // namespace
}  // namespace design_core
