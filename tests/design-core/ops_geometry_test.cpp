// Placement and geometry operations against a layout served from a table.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "design-core/ops/geometry.h"
#include "document_fixtures.h"
#include "ops_fake_layout.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;
using testing::FakeLayout;

// Stands for a size or coordinate that has no usable number, to check that it doesn't spread into
// styles or positions.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Ties at the third decimal go away from zero on both sides: 0.125 becomes 0.13 and -0.125 becomes
// -0.13. Large values such as 1e9 must come through unchanged, and the results are compared
// exactly.
TEST(Round2, HalvesAwayFromZeroInSinglePrecision) {
    struct Case {
        float in;
        float want;
    };
    const Case cases[] = {
        {10.004f + 0.001f, 10.01f},
        {0.125f, 0.13f},
        {-0.125f, -0.13f},
        {3.333f, 3.33f},
        {-2.5f, -2.5f},
        {0.0f, 0.0f},
        {1e9f, 1e9f},
    };
    for (const Case& c : cases) EXPECT_EQ(ops::round2(c.in), c.want) << c.in;
    // NaN never equals itself, so it can't be a row of the table above.
    EXPECT_TRUE(std::isnan(ops::round2(NaN)));
}

// Only absolute and fixed children move; others return false and keep their style. A px inset
// takes the change, with the sign reversed for right and bottom: moving up by 3 turns `bottom:
// 20px` into 23px. Percentages and calc() stay as written, yet the call still returns true. The
// sum is rounded, not the change: 0.004 + 0.001 gives 0.01, where a rounded change would be lost.
// Expected texts follow the property order of `to_css`, which puts top before left.
TEST(Translate, ChildInsets) {
    struct Case {
        const char* style;
        float dx, dy;
        bool moved;
        const char* want;
    };
    const Case cases[] = {
        {"position: relative; left: 1px", 5, 5, false, "position: relative; left: 1px"},
        {"left: 1px", 5, 5, false, "left: 1px"},
        {"position: absolute; left: 10px; bottom: 20px", 5, -3, true,
         "position: absolute; bottom: 23px; left: 15px"},
        {"position: absolute; left: 50%; top: 10px", 5, 5, true, "position: absolute; top: 15px; left: 50%"},
        {"position: fixed", 3.333f, 4, true, "position: fixed; top: 4px; left: 3.33px"},
        {"position: absolute; left: auto; top: auto", 7, 8, true, "position: absolute; top: 8px; left: 7px"},
        {"position: absolute; right: 20px; bottom: auto", 5, 5, true, "position: absolute; right: 15px"},
        {"position: absolute; right: 10%; bottom: calc(10% + 2px)", 5, 5, true,
         "position: absolute; right: 10%; bottom: calc(10% + 2px)"},
        {"position: absolute; left: 0.004px; top: 1px", 0.001f, 0, true,
         "position: absolute; top: 1px; left: 0.01px"},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add_frame(doc);
        NodeId child = add_frame(doc, root);
        doc.node_mut(child)->style = Style::parse(c.style);
        // Read after the style is set up, so that the comparison below sees only what `translate`
        // does.
        const std::uint64_t version = doc.version();
        EXPECT_EQ(ops::translate(doc, child, c.dx, c.dy), c.moved) << c.style;
        EXPECT_EQ(doc.get(child)->style.to_css(), c.want) << c.style;
        // A refused move must leave the version alone, so nothing that watches it sees a change.
        if (!c.moved) {
            EXPECT_EQ(doc.version(), version);
        }
    }
}

// A moved inset can no longer follow its token. The resolved 8px is the starting point, and 8 + 2
// is written as a plain 10px in place of `var(--gap)`.
TEST(Translate, TokenLinkedInsetTakesTheNewValue) {
    Document doc;
    Theme theme;
    theme.set("--gap", "8px");
    doc.set_theme(theme);
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    doc.node_mut(child)->style = Style::parse("position: absolute; top: 0px");
    doc.node_mut(child)->style.set_resolved("left", "var(--gap)", "8px");
    ASSERT_TRUE(ops::translate(doc, child, 2, 0));
    EXPECT_EQ(doc.get(child)->style.to_css(), "position: absolute; top: 0px; left: 10px");
}

TEST(Translate, Roots) {
    Document doc;
    NodeId root = add_frame(doc, std::nullopt, {10.004f, 0});
    ASSERT_TRUE(ops::translate(doc, root, 0.001f, 0));
    EXPECT_EQ(doc.root_position(root), (Point{10.01f, 0}));

    const std::size_t page = doc.add_page("Two", std::nullopt);
    NodeId elsewhere = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(elsewhere, page, {5, 5});
    const std::uint64_t version = doc.version();
    // For a root on the other page the call returns true, but neither its position nor the
    // document version changes. An id that belongs to no node returns false instead.
    EXPECT_TRUE(ops::translate(doc, elsewhere, 1, 1));
    EXPECT_EQ(doc.root_position(elsewhere), (Point{5, 5}));
    EXPECT_FALSE(ops::translate(doc, NodeId{999}, 1, 1)) << "a stale id must not report a move";
    EXPECT_EQ(doc.version(), version);
}

// A missing size leaves the property as it was, even a percentage, while 0 is a real size and is
// written. Negative and NaN sizes become 0px, and the rest are rounded, so 2.345 gives 2.35px.
TEST(Resize, ClampsAndRounds) {
    struct Case {
        std::optional<float> w, h;
        const char* want;
    };
    const Case cases[] = {
        {-5, std::nullopt, "width: 0px; height: 7px"},
        {NaN, 2.345f, "width: 0px; height: 2.35px"},
        {std::nullopt, std::nullopt, "width: 50%; height: 7px"},
        {120.5f, 0, "width: 120.5px; height: 0px"},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId n = add_frame(doc);
        doc.node_mut(n)->style = Style::parse("width: 50%; height: 7px");
        ASSERT_TRUE(ops::resize(doc, n, c.w, c.h).ok());
        EXPECT_EQ(doc.get(n)->style.to_css(), c.want);
    }
    Document doc;
    EXPECT_EQ(ops::resize(doc, NodeId{4}, 1, 1).error().message, "no node with id n4");
}

// Insets count from the inside of the parent's border: 120 - (100 + 2) = 18 for the item and 270 -
// 102 = 168 for the text. The item's old right and bottom are dropped so they can't compete with
// left and top, and its percentages become the drawn size, rounded. The text node keeps its
// percentages.
TEST(MakeAbsolute, KeepsTheBoxInPlace) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId parent = add_frame(doc, root);
    doc.node_mut(parent)->style = Style::parse("position: relative; display: flex; border: 2px solid #000");
    NodeId item = add_frame(doc, parent);
    doc.node_mut(item)->style = Style::parse("width: 50%; height: 25%; right: 3px; bottom: 1px");
    NodeId text = add_text(doc, parent, "hi");
    doc.node_mut(text)->style = Style::parse("width: 10%; height: 20%");
    FakeLayout layout;
    layout.add(root, {0, 0, 500, 500});
    layout.add(parent, {100, 20, 300, 200}, true, "flex", 2);
    layout.add(item, {120, 40, 150.004f, 50.006f});
    layout.add(text, {270, 40, 30, 20});

    ASSERT_TRUE(ops::make_absolute(doc, layout, item).ok());
    EXPECT_EQ(doc.get(item)->style.to_css(),
              "position: absolute; top: 18px; left: 18px; width: 150px; height: 50.01px");
    // Recomputes the corner from the style that was written, 100 + 2 + 18 = 120, so it checks the
    // insets without relying on the edit's own arithmetic.
    EXPECT_EQ(testing::placed_at(doc, layout, item), (Point{120, 40}));

    ASSERT_TRUE(ops::make_absolute(doc, layout, text).ok());
    EXPECT_EQ(doc.get(text)->style.to_css(),
              "position: absolute; top: 18px; left: 168px; width: 10%; height: 20%");
    EXPECT_EQ(testing::placed_at(doc, layout, text), (Point{270, 40}));
}

// Whether the parent is positioned comes from the layout, as its style says nothing. If it is, the
// child at (30, 50) is measured from (15, 25), giving 15 and 25; otherwise from the root at (5,
// 5), giving 25 and 45. A plain percentage height becomes the drawn 30px, while calc() is kept as
// written.
TEST(MakeAbsolute, MeasuresFromTheContainingBlock) {
    struct Case {
        bool parent_positioned;
        const char* height;
        Point want;  // left, top
        const char* height_after;
    };
    const Case cases[] = {
        {true, "40%", {15, 25}, "30px"},
        {false, "calc(40% + 1px)", {25, 45}, "calc(40% + 1px)"},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add_frame(doc, std::nullopt, {5, 5});
        NodeId parent = add_frame(doc, root);
        NodeId child = add_frame(doc, parent);
        doc.node_mut(child)->style.set("width", "20px");
        doc.node_mut(child)->style.set("height", c.height);
        FakeLayout layout;
        layout.add(root, {5, 5, 400, 400});
        layout.add(parent, {15, 25, 100, 100}, c.parent_positioned);
        layout.add(child, {30, 50, 20, 30});
        ASSERT_TRUE(ops::make_absolute(doc, layout, child).ok());
        EXPECT_EQ(testing::px_of(doc.get(child)->style, "left"), c.want.x);
        EXPECT_EQ(testing::px_of(doc.get(child)->style, "top"), c.want.y);
        EXPECT_EQ(doc.get(child)->style.get("width"), "20px");
        EXPECT_EQ(doc.get(child)->style.get("height"), c.height_after);
    }
}

// Each refusal has its own message and must happen before the document is touched. Only the root
// gets a box, so its refusal is not caused by a missing layout, while the child's is.
TEST(MakeAbsolute, Refusals) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    FakeLayout layout;
    layout.add(root, {0, 0, 10, 10});
    const std::uint64_t version = doc.version();
    EXPECT_EQ(ops::make_absolute(doc, layout, NodeId{50}).error().message, "no node with id n50");
    EXPECT_EQ(ops::make_absolute(doc, layout, root).error().message,
              "canvas roots are already freely positioned");
    EXPECT_EQ(ops::make_absolute(doc, layout, child).error().message, "node has no layout yet");
    EXPECT_EQ(doc.version(), version);
}

// The search starts at the given node itself, so a positioned node returns itself; to learn what a
// node is placed against, pass its parent. Without layout nothing counts as positioned and the
// walk ends at the root. An unknown id comes back unchanged.
TEST(ContainingBlock, NearestPositionedOrRoot) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId a = add_frame(doc, root);
    NodeId b = add_frame(doc, a);
    NodeId c = add_frame(doc, b);
    FakeLayout layout;
    layout.add(a, {}, true);
    layout.add(b, {}, false);
    EXPECT_EQ(ops::containing_block(doc, layout, c), a);
    EXPECT_EQ(ops::containing_block(doc, layout, a), a);
    EXPECT_EQ(ops::containing_block(doc, ops::NoLayout{}, c), root);
    EXPECT_EQ(ops::containing_block(doc, layout, NodeId{77}), NodeId{77});
}

// The x is the furthest right edge plus a gap of 80, here 200 + 300 + 80 = 580, and the y is the
// smallest top. Nodes without a box are skipped, and if none has one the result is the origin.
TEST(NextFreePosition, RightOfEverythingLevelWithTheTop) {
    Document doc;
    NodeId a = add_frame(doc);
    NodeId b = add_frame(doc);
    NodeId c = add_frame(doc);
    FakeLayout layout;
    layout.add(a, {0, 50, 100, 10});
    layout.add(b, {200, 20, 300, 10});
    const std::vector<NodeId> all{a, b, c};
    EXPECT_EQ(ops::next_free_position(all, layout), (Point{580, 20}));
    EXPECT_EQ(ops::next_free_position({}, layout), (Point{}));
    EXPECT_EQ(ops::next_free_position(all, ops::NoLayout{}), (Point{}));
    EXPECT_EQ(ops::next_free_position(std::vector<NodeId>{c}, layout), (Point{}));
    // The NaN edge must not disturb the 580, but this box's valid top still counts: 10.5 is now
    // the smallest and is rounded to 11.
    layout.add(c, {NaN, 10.5f, NaN, 1});
    EXPECT_EQ(ops::next_free_position(all, layout), (Point{580, 11}));
}

// The group moves sideways as one: its leftmost root goes from 0 to 580, so the other goes from
// 300 to 880, and both keep their y. The child and the unknown id are skipped, and the existing
// root stays where it is.
TEST(PlaceInFreeSpace, GroupLandsRightOfThePage) {
    Document doc;
    NodeId old_root = add_frame(doc);
    NodeId child = add_frame(doc, old_root);
    NodeId n1 = add_frame(doc, std::nullopt, {0, 10});
    NodeId n2 = add_frame(doc, std::nullopt, {300, -4});
    FakeLayout layout;
    layout.add(old_root, {0, 0, 500, 100});
    ops::place_in_free_space(doc, layout, std::vector<NodeId>{n2, child, NodeId{99}, n1});
    EXPECT_EQ(doc.root_position(n1), (Point{580, 10}));
    EXPECT_EQ(doc.root_position(n2), (Point{880, -4}));
    EXPECT_EQ(doc.root_position(old_root), (Point{}));

    // Without layout the group's leftmost lands at 0.
    ops::place_in_free_space(doc, ops::NoLayout{}, std::vector<NodeId>{n1, n2});
    // Both roots shift by -580, which keeps the 300 between them.
    EXPECT_EQ(doc.root_position(n1), (Point{0, 10}));
    EXPECT_EQ(doc.root_position(n2), (Point{300, -4}));
}

// The artboard is added as the last root and its name is kept exactly, spaces included. With no
// height given it gets a minimum height of 100px, so an empty one still has an area to show.
TEST(CreateArtboard, DefaultsAndOverrides) {
    Document doc;
    add_frame(doc);
    auto [id, warnings] = ops::create_artboard(doc, " Home ", 1440, std::nullopt, {580, 20}, "");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(doc.roots().back(), id);
    EXPECT_EQ(doc.root_position(id), (Point{580, 20}));
    EXPECT_EQ(doc.get(id)->name, " Home ");
    EXPECT_EQ(doc.get(id)->style.to_css(),
              "width: 1440px; min-height: 100px; overflow: hidden; background-color: #FFFFFF");
    EXPECT_EQ(doc.get(id)->kind(), NodeKind::Frame);

    // An explicit height replaces the minimum height, and the extra styles win over the defaults,
    // with `#000` stored as `#000000`. A property that can't be rendered is reported as a note
    // without failing the call.
    auto [dark, notes] =
        ops::create_artboard(doc, "", 390.5f, 844, {}, "background-color: #000; cursor: pointer");
    EXPECT_EQ(doc.get(dark)->style.get("background-color"), "#000000");
    EXPECT_EQ(doc.get(dark)->style.get("height"), "844px");
    EXPECT_EQ(doc.get(dark)->style.get("min-height"), std::nullopt);
    EXPECT_EQ(doc.get(dark)->style.get("width"), "390.5px");
    EXPECT_EQ(notes, std::vector<std::string>{"`cursor: pointer` is preserved for export but not rendered"});
    EXPECT_EQ(doc.get(dark)->name, "");
}

}  // namespace
}  // namespace design_core
