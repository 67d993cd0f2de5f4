// Boxes whose width is min-content or max-content (css-sizing-3 §3.2): they take that width wherever their
// parent leaves the width to them, past the room they are given. Layouts against Chromium live in the
// oracle fixtures (data/*/content-width); these cases pin the widths with a leaf of five 50 px words.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_host.h"

namespace box_layout_test {
namespace {

// Five words of 50 px on lines of 20 px: as many words to a line as the width holds, at least one.
Size<float> words(OptSize known, Size<AvailableSpace> available) {
    float room = 250;
    if (known.width) room = *known.width;
    else if (available.width.kind == AvailableSpace::Kind::MinContent) room = 0;
    else if (available.width.is_definite()) room = available.width.value;
    const int per_line = std::max(1, std::min(5, static_cast<int>(std::floor(room / 50))));
    const int lines = (5 + per_line - 1) / per_line;
    return {known.width.value_or(static_cast<float>(per_line * 50)),
            known.height.value_or(static_cast<float>(lines * 20))};
}

TrackSizing px(float v) { return TrackSizing::fixed(LengthPercentage::length(v)); }

TEST(ContentWidth, BoxesTakeTheirContentWidth) {
    struct Case {
        const char* what;
        Display parent;
        float parent_width;
        std::vector<TrackSizing> columns;
        std::optional<AlignItems> justify_items;
        ContentWidth keyword;
        float x, width, height, next_x;  // the box, and the box after it (its column in a grid)
    } cases[] = {
        {"max-content past a fixed track", Display::Grid, 400, {px(120), TrackSizing::flex(1)}, {},
         ContentWidth::MaxContent, 0, 250, 20, 120},
        {"min-content in a fixed track", Display::Grid, 400, {px(120), TrackSizing::flex(1)}, {},
         ContentWidth::MinContent, 0, 50, 100, 120},
        {"max-content sizing its flexible column", Display::Grid, 400, {TrackSizing::flex(1), TrackSizing::flex(1)},
         {}, ContentWidth::MaxContent, 0, 250, 20, 250},
        {"max-content centred", Display::Grid, 300, {px(300)}, AlignItems::Center, ContentWidth::MaxContent,
         25, 250, 20, 145},
        {"max-content in block flow", Display::Block, 160, {}, {}, ContentWidth::MaxContent, 0, 250, 20, 0},
        {"min-content in block flow", Display::Block, 160, {}, {}, ContentWidth::MinContent, 0, 50, 100, 0},
    };
    for (const Case& c : cases) {
        Tree tree;
        CountingHost host(tree);
        host.on_measure = [](NodeId, OptSize known, Size<AvailableSpace> available) {
            return words(known, available);
        };
        BoxStyle box;
        box.content_width = c.keyword;
        box.shrink_to_fit = c.parent == Display::Block;  // as the host sets it in block flow
        const NodeId text = tree.new_leaf(box);
        const NodeId next = tree.new_leaf(sized(10, 10));
        BoxStyle parent;
        parent.display = c.parent;
        parent.size.width = Dimension::length(c.parent_width);
        for (const TrackSizing& t : c.columns) parent.grid_template_columns.push_back(TemplateComponent::track(t));
        parent.justify_items = c.justify_items;
        const std::vector<NodeId> children{text, next};
        const NodeId root = tree.new_with_children(parent, children);
        layout_root(host, root);
        const Layout& laid = tree.unrounded_layout(text);
        EXPECT_EQ(laid.location.x, c.x) << c.what;
        EXPECT_EQ(laid.size.width, c.width) << c.what;
        EXPECT_EQ(laid.size.height, c.height) << c.what;
        EXPECT_EQ(tree.unrounded_layout(next).location.x, c.next_x) << c.what;
        // Measured alone, under any constraint, the box answers its content width.
        for (AvailableSpace room : {AvailableSpace::definite(80), AvailableSpace::min_content(),
                                    AvailableSpace::max_content()}) {
            LayoutInput measure;
            measure.run_mode = RunMode::ComputeSize;
            measure.axis = RequestedAxis::Horizontal;
            measure.available_space = {room, AvailableSpace::max_content()};
            EXPECT_EQ(host.layout_child(text, measure, nullptr).size.width, c.width) << c.what;
        }
    }
}

}  // namespace
}  // namespace box_layout_test
