// Sums of lengths near the end of the layout range: Chromium's layout units (1/64 px in 32 bits) saturate
// at 33,554,431.98 px, and the engine's sums of paddings, borders, margins, gaps, tracks, flex bases and
// offsets stop there as they do. Each fixture (data/*/huge, which the oracle also lays out in Chromium) is
// checked against the border boxes Chromium gave it, edge by edge as the oracle compares them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "box-layout/box_layout.h"
#include "oracle/fixture.h"

namespace box_layout_test {
namespace {

using box_layout::AvailableSpace;

struct HugeCase {
    const char* fixture;
    // Chromium's border box of each element in document order, from the wrapper: x, y, width, height.
    std::vector<std::array<double, 4>> chromium;
};

const HugeCase kCases[] = {
    {"block/huge/padding-both-sides.html", {{0, 0, 33554432, 10}}},
    {"block/huge/padding-content-box.html", {{0, 0, 33554432, 10}}},
    {"block/huge/width-padding-border.html", {{0, 0, 33554432, 10}}},
    {"block/huge/padding-vertical.html", {{0, 0, 10, 33554432}, {0, 33554432, 800, 8}}},
    {"block/huge/margins-horizontal.html", {{33554428, 0, 0, 10}, {33554428, 10, 33554428, 10}}},
    {"block/huge/margin-top.html",
     {{0, 0, 800, 33554432}, {0, 33554428, 800, 33554428}, {0, 33554432, 800, 8}}},
    {"block/huge/stacked-heights.html",
     {{0, 0, 800, 33554432}, {0, 0, 800, 33554428}, {0, 33554428, 800, 33554428}, {0, 33554432, 800, 8}}},
    {"block/huge/padding-top-children.html",
     {{0, 0, 800, 33554432}, {0, 33554428, 800, 20}, {0, 33554432, 800, 20}}},
    {"flex/huge/gap-keeps-items.html", {{0, 0, 600, 30}, {0, 0, 20, 10}, {33554432, 0, 20, 10}}},
    {"flex/huge/gap-three-items.html",
     {{0, 0, 600, 30}, {0, 0, 20, 10}, {33554432, 0, 20, 10}, {33554432, 0, 20, 10}}},
    {"flex/huge/gap-shrinks-items.html",
     {{0, 0, 600, 30}, {0, 0, 0, 10}, {20000000, 0, 0, 10}, {33554432, 0, 0, 10}}},
    {"flex/huge/gap-column.html", {{0, 0, 800, 600}, {0, 0, 800, 20}, {0, 33554432, 800, 20}}},
    {"flex/huge/gap-column-auto-height.html",
     {{0, 0, 800, 3.984375}, {0, 0, 800, 18}, {0, 33554432, 800, 16}}},
    {"flex/huge/gap-fit-content.html", {{0, 0, 33554432, 10}, {0, 0, 20, 10}, {33554432, 0, 20, 10}}},
    {"flex/huge/gap-wrap.html", {{0, 0, 600, 10}, {0, 0, 20, 10}, {0, 33554432, 20, 8}}},
    {"flex/huge/basis-fit-content.html",
     {{0, 0, 33554432, 10}, {0, 0, 33554428, 10}, {33554428, 0, 33554428, 10}, {33554432, 0, 8, 10}}},
    {"flex/huge/basis-shrink.html", {{0, 0, 600, 10}, {0, 0, 16777212, 10}, {16777212, 0, 16777212, 10}}},
    {"flex/huge/basis-shrink-three.html",
     {{0, 0, 600, 10}, {0, 0, 8815189, 10}, {8815189, 0, 8815189, 10}, {17630378, 0, 8815190, 10}}},
    {"flex/huge/margins.html", {{0, 0, 600, 10}, {33554428, 0, 20, 10}, {33554432, 0, 20, 10}}},
    {"flex/huge/padding-fit-content.html",
     {{0, 0, 33554432, 10}, {33554428, 0, 20, 10}, {33554432, 0, 20, 10}}},
    {"flex/huge/padding-fixed-width.html",
     {{0, 0, 33554428, 10}, {33554428, 0, 0, 10}, {33554428, 0, 0, 10}}},
    {"grid/huge/tracks.html",
     {{0, 0, 33554432, 10}, {0, 0, 33554428, 10}, {33554428, 0, 4, 10}, {33554432, 0, 0, 10}}},
    {"grid/huge/gap.html", {{0, 0, 800, 10}, {0, 0, 3.984375, 10}, {33554432, 0, 0, 10}}},
    {"grid/huge/rows.html",
     {{0, 0, 800, 33554432}, {0, 0, 800, 33554428}, {0, 33554428, 800, 4}, {0, 33554432, 800, 0}}},
    {"grid/huge/padding.html", {{0, 0, 33554432, 10}, {33554428, 0, 4, 10}, {33554432, 0, 0, 10}}},
};

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HugeLengths, SumsSaturateAtTheEndOfTheLayoutRangeAsInChromium) {
    for (const HugeCase& c : kCases) {
        SCOPED_TRACE(c.fixture);
        const std::string html = read(std::string(OLVIK_TEST_DATA) + "/" + c.fixture);
        ASSERT_FALSE(html.empty());
        std::string error;
        const auto elements = oracle::parse_fragment(html, error);
        ASSERT_TRUE(error.empty()) << error;
        box_layout::Tree tree;
        oracle::FixtureHost host(tree);
        const oracle::BuiltFixture built = oracle::build_fixture(elements, tree, host, error);
        ASSERT_TRUE(error.empty()) << error;
        box_layout::compute_root_layout(host, built.root,
                                        {AvailableSpace::max_content(), AvailableSpace::max_content()});
        const auto ours = oracle::fixture_boxes(built, tree);
        ASSERT_EQ(ours.size(), c.chromium.size());
        for (std::size_t k = 0; k < ours.size(); ++k) {
            SCOPED_TRACE(built.nodes[k].path);
            const auto& o = ours[k];
            const auto& t = c.chromium[k];
            // The far edges as the oracle takes them: ours added in f32, Chromium's in double.
            const double our_edges[4] = {o[0], o[1], o[0] + o[2], o[1] + o[3]};
            const double their_edges[4] = {t[0], t[1], t[0] + t[2], t[1] + t[3]};
            for (int e = 0; e < 4; ++e) EXPECT_NEAR(our_edges[e], their_edges[e], 0.05) << "edge " << e;
        }
    }
}

}  // namespace
}  // namespace box_layout_test
