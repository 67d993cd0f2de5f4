// The layout engine over the fixed-advance shaper (10 px a character; ascent 12, descent 4, x-height 8):
// its state after updates, which roots and nodes an update works on, the mirroring into the platform tree
// (CSS order, absolutely positioned boxes, inline objects) and the child layout (measures, baselines,
// inline-object metrics, calc values).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "box-layout/root.h"
#include "design-core/layout/calc_view.h"
#include "design-core/layout/engine.h"
#include "design-core/text/leaf.h"
#include "engine_fixtures.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::add_text;
using design_core::testing::css;
using design_core::testing::FixedShaper;
using design_core::testing::TableSizes;

namespace {

struct Fixture {
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    LayoutEngine engine{"system-ui, sans-serif"};

    void update() { engine.update(doc, shaper, sizes); }
    const box_layout::Layout& at(NodeId id) const {
        const box_layout::Layout* l = engine.layout(id);
        EXPECT_NE(l, nullptr) << id.to_string();
        static const box_layout::Layout none{};
        return l ? *l : none;
    }
    std::vector<NodeId> platform_children(NodeId id) const {
        std::vector<NodeId> out;
        // Stand-ins of boxes that hang under their containing block mirror no node.
        for (box_layout::NodeId p : engine.tree().children(engine.entry(id)->platform_node))
            if (const std::optional<NodeId> node = engine.node_of(p)) out.push_back(*node);
        return out;
    }
    bool platform_absolute(NodeId id) const {
        return engine.tree().style(engine.entry(id)->platform_node).position == box_layout::Position::Absolute;
    }
};

TEST(LayoutEngine, NewEngineKnowsNothing) {
    LayoutEngine engine("system-ui, sans-serif");
    for (std::uint64_t v : {0u, 1u, 42u}) {
        EXPECT_EQ(engine.get(NodeId{v}), nullptr);
        EXPECT_EQ(engine.computed(NodeId{v}), nullptr);
    }
    EXPECT_EQ(engine.generation(), 0u);
    EXPECT_EQ(engine.seen_revision(), 0u);
    EXPECT_EQ(engine.epoch(), 0u);
    EXPECT_EQ(engine.env(), (StyleEnv{1440, 900, 16, 2}));
}

// The document's root font size is the basis of rem and what canvas roots inherit; a change of it
// lays everything out again.
TEST(LayoutEngine, RootFontSizeOfTheDocument) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 10rem; height: 5rem");
    const NodeId child = add_node(f.doc, root, "div", "width: 2em; height: 1rem");
    f.update();
    EXPECT_EQ(f.engine.get(root)->rect.w, 160);
    EXPECT_EQ(f.engine.get(child)->rect.w, 32);

    f.doc.set_root_font_size(10);
    f.update();
    EXPECT_EQ(f.engine.env().root_font_size, 10);
    EXPECT_EQ(f.engine.computed(root)->text.font_size, 10);
    EXPECT_EQ(f.engine.get(root)->rect.w, 100);
    EXPECT_EQ(f.engine.get(root)->rect.h, 50);
    EXPECT_EQ(f.engine.get(child)->rect.w, 20);
    EXPECT_EQ(f.engine.get(child)->rect.h, 10);
}

// Border widths and text metrics snap to the pixels of the device the layout is made for.
TEST(LayoutEngine, DeviceScaleSnapsBorderWidthsAndTextMetrics) {
    Fixture f;
    const NodeId root = add_root(f.doc, "box-sizing: content-box; width: 100px; height: 20px; border: 12.7px solid red");
    f.update();
    EXPECT_EQ(f.engine.get(root)->rect.w, 125);
    f.engine.set_device_scale(1);
    f.update();
    EXPECT_EQ(f.engine.get(root)->rect.w, 124);
    EXPECT_EQ(f.engine.get(root)->border[0], 12);
    EXPECT_EQ(f.engine.env().pixel_scale, 1);
}

// An inline-block's baseline comes from its text's metrics rounded at the device scale: a descent that
// rounds down at 11 px (2.31) gives a pixel of the ascent to it above device scale 1, so the block sits a
// pixel lower on the line of a 12 px text there (whose descent, 2.52, rounds up).
TEST(LayoutEngine, InlineBlockBaselineFollowsTheDeviceScale) {
    struct Case {
        float scale;
        float object_y;
        float line_height;
    } cases[] = {{1, 1, 13}, {2, 2, 13}};
    for (const Case& c : cases) {
        Fixture f;
        f.shaper.font_metrics = FontMetrics{0.8f, 0.21f, 0, 0.5f, false};
        f.shaper.metrics_per_px = true;
        const NodeId root = add_root(f.doc, "width: 400px; font-size: 12px");
        const NodeId text = add_node(f.doc, root, "", "", Content::text("a\xEF\xBF\xBC"));
        const NodeId object = add_node(f.doc, root, "span", "display: inline-block; font-size: 11px; line-height: 11px");
        add_node(f.doc, object, "", "", Content::text("x"));
        f.engine.set_device_scale(c.scale);
        f.update();
        ASSERT_NE(f.engine.get(object), nullptr);
        EXPECT_EQ(f.engine.get(object)->rect.y - f.engine.get(root)->rect.y, c.object_y) << c.scale;
        EXPECT_EQ(f.at(text).size.height, c.line_height) << c.scale;
    }
}

// An inline-block of text shrinks to fit the line it stands on, in its parent's content box, not in the
// padding box its parent lays it out against (10 px a character: "Frame order" is 110 px, "Frame" 50).
TEST(LayoutEngine, InlineBlockShrinksToItsLine) {
    struct Case {
        const char* parent;
        float width;
        float lines;
    } cases[] = {{"width: 130px; padding: 0 12px", 106, 2},
                 {"width: 130px; padding: 0 4px 0 20px", 106, 2},
                 {"width: 200px; padding: 0 12px", 134, 1}};
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, c.parent);
        add_node(f.doc, root, "", "", Content::text("\xEF\xBF\xBC"));
        const NodeId object = add_node(f.doc, root, "span", "display: inline-block; padding: 0 12px; line-height: 20px");
        add_node(f.doc, object, "", "", Content::text("Frame order"));
        f.update();
        ASSERT_NE(f.engine.get(object), nullptr);
        EXPECT_EQ(f.engine.get(object)->rect.w, c.width) << c.parent;
        EXPECT_EQ(f.engine.get(object)->rect.h, 20 * c.lines) << c.parent;
    }
}

// An inline-block of two lines stands on its last line's baseline (css2 §10.8.1): a 10 px text of 12 px
// lines (baseline 9 px into each) beside a 20 px strut (ascent 16, descent 4) reaches 21 px above the
// baseline and 3 below, so the line is 25 px tall and the block at its top; on its first baseline it
// would hang 15 px down and make the line 31.
TEST(LayoutEngine, InlineBlockStandsOnItsLastBaseline) {
    Fixture f;
    f.shaper.font_metrics = FontMetrics{0.8f, 0.2f, 0, 0.5f, false};
    f.shaper.metrics_per_px = true;
    const NodeId root = add_root(f.doc, "width: 400px; font-size: 20px; line-height: 20px");
    const NodeId text = add_node(f.doc, root, "", "", Content::text("a\xEF\xBF\xBC"));
    const NodeId object = add_node(f.doc, root, "span", "display: inline-block; width: 60px; font-size: 10px; line-height: 12px",
                                   Content::text("aaaa bbbb"));
    f.update();
    ASSERT_NE(f.engine.get(object), nullptr);
    EXPECT_EQ(f.engine.get(object)->rect.h, 24);
    EXPECT_EQ(f.at(text).size.height, 25);
    EXPECT_EQ(f.engine.get(object)->rect.y - f.engine.get(root)->rect.y, 0);
}

TEST(LayoutEngine, RootsWorkedOnByUpdate) {
    // Each case edits the document after a first update, then updates again.
    struct Case {
        const char* name;
        void (*edit)(Document&, NodeId a, NodeId a_child, NodeId b);
        std::vector<int> walked;      // 0: a, 1: b
        bool generation_moves;
        std::size_t entries_after;    // of 2 roots with one child each
    };
    const Case cases[] = {
        {"no change", [](Document&, NodeId, NodeId, NodeId) {}, {}, false, 4},
        {"style in one", [](Document& d, NodeId, NodeId c, NodeId) { d.node_mut(c)->style.set("width", "7px"); },
         {0}, true, 4},
        {"delete an artboard", [](Document& d, NodeId, NodeId, NodeId b) { d.remove(b); }, {}, true, 2},
        {"delete a node", [](Document& d, NodeId, NodeId c, NodeId) { d.remove(c); }, {0}, true, 3},
        {"move a node across", [](Document& d, NodeId, NodeId c, NodeId b) { d.move_node(c, b, std::nullopt, {}); },
         {0, 1}, true, 4},
        {"page switch",
         [](Document& d, NodeId, NodeId, NodeId) {
             d.add_page("Two", std::nullopt);
             d.set_current_page(1);
         },
         {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const NodeId a = add_root(f.doc, "width: 100px");
        const NodeId a_child = add_node(f.doc, a, "div", "height: 10px");
        const NodeId b = add_root(f.doc, "width: 50px", {200, 0});
        add_node(f.doc, b, "div", "height: 20px");
        f.update();
        EXPECT_EQ(f.engine.generation(), 1u);
        EXPECT_EQ(f.engine.root_revisions().size(), 2u);
        EXPECT_EQ(f.engine.last_update().roots_walked, (std::vector<NodeId>{a, b}));

        c.edit(f.doc, a, a_child, b);
        f.update();
        EXPECT_EQ(f.engine.generation(), c.generation_moves ? 2u : 1u);
        if (!c.generation_moves) continue;
        std::vector<NodeId> walked;
        for (int i : c.walked) walked.push_back(i == 0 ? a : b);
        EXPECT_EQ(f.engine.last_update().roots_walked, walked);
        EXPECT_EQ(f.engine.entries().size(), c.entries_after);
        EXPECT_EQ(f.engine.tree().live_count(), c.entries_after);
        EXPECT_EQ(f.engine.root_revisions().size(), f.doc.roots().size());
        EXPECT_EQ(f.engine.seen_revision(), f.doc.layout_revision());
        for (const auto& [id, e] : f.engine.entries()) EXPECT_EQ(*f.engine.node_of(e.platform_node), id);
    }
}

TEST(LayoutEngine, MovedNodeKeepsItsEntryUnderTheNewRoot) {
    Fixture f;
    const NodeId a = add_root(f.doc, "width: 100px");
    const NodeId c = add_node(f.doc, a, "div", "height: 10px");
    const NodeId b = add_root(f.doc, "width: 50px");
    f.update();
    const box_layout::NodeId platform = f.engine.entry(c)->platform_node;
    f.doc.move_node(c, b, std::nullopt, {});
    f.update();
    EXPECT_EQ(f.engine.entry(c)->platform_node, platform);
    EXPECT_EQ(f.engine.entry(c)->root, b);
    EXPECT_EQ(f.engine.entry(c)->layout_parent, b);
    EXPECT_EQ(f.platform_children(a), std::vector<NodeId>{});
    EXPECT_EQ(f.platform_children(b), std::vector<NodeId>{c});
    EXPECT_EQ(f.at(a).size.height, 0);
    EXPECT_EQ(f.at(b).size.height, 10);
}

TEST(LayoutEngine, InvalidateRecomputesEverything) {
    Fixture f;
    const NodeId a = add_root(f.doc, "width: 100px");
    add_node(f.doc, a, "div", "display: none");
    f.update();
    f.engine.invalidate();
    EXPECT_EQ(f.engine.epoch(), 1u);
    EXPECT_EQ(f.engine.seen_revision(), 0u);
    f.update();
    EXPECT_EQ(f.engine.generation(), 2u);
    EXPECT_EQ(f.engine.last_update().recomputed.size(), 2u);
    EXPECT_EQ(f.engine.epoch(), 1u);
    // A display-none node is visited and computed too.
    EXPECT_NE(f.engine.computed(f.doc.children(a)[0]), nullptr);
}

TEST(LayoutEngine, WhatAChangeRecomputes) {
    struct Case {
        const char* property;
        const char* value;
        std::size_t recomputed;  // of element, child, grandchild
    };
    const Case cases[] = {
        {"color", "red", 3},     // inherited by the child, and from it by the grandchild
        {"width", "70px", 1},    // the children's key is unchanged
        {"display", "flex", 2},  // the children's key holds the parent display; the grandchild's does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Fixture f;
        const NodeId root = add_root(f.doc, "");
        const NodeId el = add_node(f.doc, root, "div", "");
        const NodeId child = add_node(f.doc, el, "div", "");
        add_node(f.doc, child, "div", "height: 4px");
        f.update();
        f.doc.node_mut(el)->style.set(c.property, c.value);
        f.update();
        EXPECT_EQ(f.engine.last_update().recomputed.size(), c.recomputed);
        EXPECT_EQ(f.engine.last_update().recomputed.front(), el);
    }
}

TEST(LayoutEngine, ImageWhoseNaturalSizeArrives) {
    Fixture f;
    const NodeId root = add_root(f.doc, "display: flex; align-items: flex-start");
    const NodeId img = add_node(f.doc, root, "img", "", Content::image("a.png"));
    const NodeId other = add_node(f.doc, root, "div", "");
    f.update();
    EXPECT_EQ(f.at(img).size.width, 0);
    f.sizes.sizes[img] = {200, 100};
    // Noticed only when the root is dirty.
    f.doc.node_mut(other)->style.set("width", "1px");
    f.update();
    EXPECT_EQ(f.engine.last_update().recomputed, (std::vector<NodeId>{img, other}));
    EXPECT_EQ(f.at(img).size.width, 200);
    EXPECT_EQ(f.at(img).size.height, 100);
}

TEST(LayoutEngine, PlatformChildrenInCssOrder) {
    struct Case {
        const char* orders[3];
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{"2", "-1", ""}, {1, 2, 0}},
        {{"", "", ""}, {0, 1, 2}},
        {{"1", "1", "0"}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "display: flex");
        std::vector<NodeId> kids;
        for (const char* o : c.orders)
            kids.push_back(add_node(f.doc, root, "div", std::string("width: 10px; order: ") + o));
        f.update();
        std::vector<NodeId> expected;
        for (int i : c.expected) expected.push_back(kids[i]);
        EXPECT_EQ(f.platform_children(root), expected);
        EXPECT_EQ(f.at(expected[0]).location.x, 0);
        EXPECT_EQ(f.at(expected[2]).location.x, 20);
    }
}

TEST(LayoutEngine, AbsolutelyPositionedBoxesHangUnderTheirContainingBlock) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId rel = add_node(f.doc, root, "div", "position: relative; padding: 5px");
    const NodeId mid = add_node(f.doc, rel, "div", "height: 10px");
    const NodeId grand = add_node(f.doc, mid, "div", "position: absolute; top: 1px; left: 2px; width: 3px");
    const NodeId loose = add_node(f.doc, mid, "div", "position: absolute; width: 4px");
    const NodeId plain = add_node(f.doc, rel, "div", "height: 6px");
    f.update();
    EXPECT_EQ(f.platform_children(rel), (std::vector<NodeId>{mid, plain, grand, loose}));
    EXPECT_EQ(f.platform_children(mid), std::vector<NodeId>{});
    EXPECT_EQ(f.platform_children(root), (std::vector<NodeId>{rel}));
    EXPECT_EQ(f.engine.entry(grand)->layout_parent, rel);
    // With no positioned ancestor, the canvas root is the containing block.
    const NodeId top = add_node(f.doc, mid, "div", "position: absolute; width: 1px");
    f.doc.node_mut(rel)->style.set("position", "static");
    f.update();
    EXPECT_EQ(f.platform_children(root), (std::vector<NodeId>{rel, grand, loose, top}));
    EXPECT_EQ(f.platform_children(rel), (std::vector<NodeId>{mid, plain}));
    EXPECT_EQ(f.at(grand).location.x, 2);
    EXPECT_EQ(f.at(grand).location.y, 1);
}

// CSS Positioned Layout 3 §3.5.1: a box hanging under a containing block beyond its parent is placed at
// its static position in the parent's flow, also when only that flow changed and every answer of the
// containing block stayed the same (the parent's height is fixed).
TEST(LayoutEngine, StaticPositionFromTheParentsFlow) {
    Fixture f;
    const NodeId frame = add_root(f.doc, "width: 320px");
    const NodeId root = add_node(f.doc, frame, "div", "position: relative; width: 300px; padding: 7px");
    const NodeId parent = add_node(f.doc, root, "div", "height: 100px; padding: 5px; margin-left: 20px");
    const NodeId before = add_node(f.doc, parent, "div", "height: 10px");
    const NodeId box = add_node(f.doc, parent, "div", "position: absolute; width: 4px; height: 4px");
    const NodeId after = add_node(f.doc, parent, "div", "display: flex; justify-content: center; height: 20px");
    const NodeId centred = add_node(f.doc, after, "div", "position: absolute; width: 10px; height: 6px");
    const NodeId last = add_node(f.doc, parent, "div", "height: 40px");
    f.update();
    EXPECT_EQ(f.platform_children(root), (std::vector<NodeId>{parent, box, centred}));
    EXPECT_EQ(f.at(box).location.x, 32);
    EXPECT_EQ(f.at(box).location.y, 22);
    EXPECT_EQ(f.at(centred).location.x, 32 + (256 - 10) / 2.0f);  // sizes include padding
    EXPECT_EQ(f.at(centred).location.y, 22);

    // The parent's content ends where it did: its answers are the same.
    f.doc.node_mut(before)->style.set("height", "30px");
    f.doc.node_mut(last)->style.set("height", "20px");
    f.update();
    EXPECT_EQ(f.at(box).location.y, 42);
    EXPECT_EQ(f.at(centred).location.y, 42);

    // Under a positioned parent the box hangs there, and its stand-in goes.
    f.doc.node_mut(parent)->style.set("position", "relative");
    f.update();
    EXPECT_EQ(f.platform_children(root), std::vector<NodeId>{parent});
    EXPECT_EQ(f.at(box).location.x, 5);
    EXPECT_EQ(f.at(box).location.y, 35);
    EXPECT_EQ(f.engine.tree().live_count(), 9u);  // the eight nodes and the centred box's stand-in
    f.doc.remove(centred);
    f.update();
    EXPECT_EQ(f.engine.tree().live_count(), 7u);
}

// CSS Display 3 §2.5: an absolutely positioned box under a display: none ancestor generates no box, though
// its containing block is further up: it stays in the hidden subtree, laid out empty, until it is shown.
TEST(LayoutEngine, BoxUnderDisplayNoneIsNotPlaced) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId rel = add_node(f.doc, root, "div", "position: relative; padding: 5px");
    const NodeId hidden = add_node(f.doc, rel, "div", "display: none");
    const NodeId box =
        add_node(f.doc, hidden, "div", "position: absolute; top: 1px; left: 2px; width: 3px; height: 4px");
    f.update();
    EXPECT_EQ(f.platform_children(rel), std::vector<NodeId>{hidden});
    EXPECT_EQ(f.platform_children(hidden), std::vector<NodeId>{box});
    EXPECT_EQ(f.at(box).size.width, 0);
    EXPECT_EQ(f.at(box).size.height, 0);

    f.doc.node_mut(hidden)->style.set("display", "block");
    f.update();
    EXPECT_EQ(f.platform_children(rel), (std::vector<NodeId>{hidden, box}));
    EXPECT_EQ(f.at(box).location.x, 2);
    EXPECT_EQ(f.at(box).size.width, 3);

    f.doc.node_mut(hidden)->style.set("display", "none");
    f.update();
    EXPECT_EQ(f.platform_children(rel), std::vector<NodeId>{hidden});
    EXPECT_EQ(f.at(box).size.width, 0);
}

// A text "a", object, "b", object followed by two inline-block siblings and a block sibling.
struct InlineObjects {
    Fixture f;
    NodeId root, text, first, second, block;
    InlineObjects(const char* first_style = "display: inline-block; width: 20px; height: 10px") {
        root = add_root(f.doc, "width: 400px");
        text = add_node(f.doc, root, "", "", Content::text("a\xEF\xBF\xBC" "b\xEF\xBF\xBC"));
        first = add_node(f.doc, root, "span", first_style);
        second = add_node(f.doc, root, "span", "display: inline-block; width: 30px; height: 20px");
        block = add_node(f.doc, root, "div", "height: 7px");
        f.update();
    }
    TextLeaf& leaf() {
        auto* l = static_cast<Leaf*>(const_cast<box_layout::Tree&>(f.engine.tree()).context(
            f.engine.entry(text)->platform_node));
        return *l->text_leaf();
    }
};

TEST(LayoutEngine, InlineObjectsOfAText) {
    InlineObjects t;
    Fixture& f = t.f;
    EXPECT_EQ(f.engine.inline_owners().at(t.first), (std::pair<NodeId, std::size_t>{t.text, 0}));
    EXPECT_EQ(f.engine.inline_owners().at(t.second), (std::pair<NodeId, std::size_t>{t.text, 1}));
    EXPECT_FALSE(f.engine.inline_owners().contains(t.block));
    EXPECT_TRUE(f.platform_absolute(t.first));
    EXPECT_TRUE(f.platform_absolute(t.second));
    EXPECT_FALSE(f.platform_absolute(t.block));
    EXPECT_EQ(f.platform_children(t.root), (std::vector<NodeId>{t.text, t.first, t.second, t.block}));
    ASSERT_EQ(t.leaf().objects.size(), 2u);
    EXPECT_EQ(t.leaf().objects[0].node, f.engine.entry(t.first)->platform_node);
    // The text is one line: a (10) + 20 + b (10) + 30; the block follows it.
    EXPECT_EQ(f.at(t.text).size.width, 400);
    EXPECT_EQ(f.at(t.block).location.y, f.at(t.text).size.height);
    EXPECT_GE(f.at(t.text).size.height, 20);
}

TEST(LayoutEngine, ObjectThatStopsBeingOneGetsItsStyleBack) {
    struct Case {
        const char* name;
        void (*edit)(Document&, const InlineObjects&);
    };
    const Case cases[] = {
        {"the text loses its placeholders",
         [](Document& d, const InlineObjects& t) { d.node_mut(t.text)->content = Content::text("ab"); }},
        {"it no longer qualifies",
         [](Document& d, const InlineObjects& t) { d.node_mut(t.text)->content = Content::text("a\xEF\xBF\xBC"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineObjects t;
        c.edit(t.f.doc, t);
        t.f.update();
        EXPECT_FALSE(t.f.platform_absolute(t.second));
        EXPECT_FALSE(t.f.engine.inline_owners().contains(t.second));
        // As a fresh layout of the same document has it.
        LayoutEngine fresh("system-ui, sans-serif");
        fresh.update(t.f.doc, t.f.shaper, t.f.sizes);
        for (NodeId id : {t.text, t.first, t.second, t.block}) {
            EXPECT_EQ(t.f.engine.tree().style(t.f.engine.entry(id)->platform_node),
                      fresh.tree().style(fresh.entry(id)->platform_node));
            EXPECT_EQ(t.f.engine.layout(id)->location, fresh.layout(id)->location) << id.to_string();
        }
    }
}

// Edits of a text's inline objects give the layouts of a fresh engine, in a shrink-to-fit box (where every
// width the text is measured at shows) and in a box narrower than the objects (where the lines overflow),
// also when the text's padding makes its lines narrower than its box.
TEST(LayoutEngine, ObjectEditsLayOutAsFresh) {
    struct Case {
        const char* name;
        const char* edit_property;
        const char* edit_value;
    };
    const Case cases[] = {
        {"an object stops qualifying", "display", "block"},
        {"an object leaves the layout", "display", "none"},
        {"an object grows", "width", "55px"},
        {"an object shrinks", "width", "5px"},
        {"an object moves off the baseline", "vertical-align", "10px"},
    };
    for (const char* text_style : {"", "padding-left: 6px"})
    for (const char* item_style : {"padding: 1px", "width: 9px"})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + item_style + " " + text_style);
        Fixture f;
        const NodeId root = add_root(f.doc, "display: flex; width: 400px");
        const NodeId item = add_node(f.doc, root, "div", item_style);
        const NodeId text = add_node(f.doc, item, "", text_style, Content::text("a\xEF\xBF\xBC" "b\xEF\xBF\xBC"));
        const NodeId first = add_node(f.doc, item, "span", "display: inline-block; width: 20px; height: 10px");
        const NodeId second = add_node(f.doc, item, "span", "display: inline-block; width: 30px; height: 20px");
        f.update();
        ASSERT_TRUE(f.engine.inline_owners().contains(second));
        f.doc.node_mut(second)->style.set(c.edit_property, c.edit_value);
        f.update();
        LayoutEngine fresh("system-ui, sans-serif");
        fresh.update(f.doc, f.shaper, f.sizes);
        for (NodeId id : {root, item, text, first, second}) {
            const box_layout::Layout& mine = *f.engine.layout(id);
            const box_layout::Layout& theirs = *fresh.layout(id);
            EXPECT_EQ(mine.location, theirs.location) << id.to_string();
            EXPECT_EQ(mine.size, theirs.size) << id.to_string();
            EXPECT_EQ(mine.content_size, theirs.content_size) << id.to_string();
        }
    }
}

// Every placed box and layout of the engine equals those of a new engine updated once on the same document.
void expect_as_fresh(const Fixture& f) {
    LayoutEngine fresh("system-ui, sans-serif");
    fresh.update(f.doc, const_cast<FixedShaper&>(f.shaper), const_cast<TableSizes&>(f.sizes));
    for (NodeId root : f.doc.roots()) {
        for (NodeId id : f.doc.descendants(root)) {
            const box_layout::Layout& mine = *f.engine.layout(id);
            const box_layout::Layout& theirs = *fresh.layout(id);
            EXPECT_EQ(mine.location, theirs.location) << id.to_string();
            EXPECT_EQ(mine.size, theirs.size) << id.to_string();
            ASSERT_NE(f.engine.get(id), nullptr) << id.to_string();
            EXPECT_EQ(f.engine.get(id)->rect, fresh.get(id)->rect) << id.to_string();
        }
    }
}

// Every box of the engine, with its painted bounds, clips and text, equals a new engine's on the same document.
void expect_boxes_as_fresh(Fixture& f) {
    LayoutEngine fresh("system-ui, sans-serif");
    fresh.update(f.doc, f.shaper, f.sizes);
    ASSERT_EQ(f.engine.entries().size(), fresh.entries().size());
    for (const auto& [id, e] : fresh.entries()) {
        const LayoutBox* mine = f.engine.get(id);
        const LayoutBox* theirs = fresh.get(id);
        ASSERT_TRUE(mine && theirs) << id.to_string();
        EXPECT_EQ(mine->rect, theirs->rect) << id.to_string();
        EXPECT_EQ(mine->bounds, theirs->bounds) << id.to_string();
        EXPECT_EQ(mine->clip, theirs->clip) << id.to_string();
        EXPECT_EQ(mine->round_clip, theirs->round_clip) << id.to_string();
        EXPECT_EQ(mine->text.has_value(), theirs->text.has_value()) << id.to_string();
        if (mine->text && theirs->text) {
            EXPECT_TRUE(mine->text->layout->lines == theirs->text->layout->lines) << id.to_string();
            EXPECT_EQ(mine->text->x, theirs->text->x) << id.to_string();
            EXPECT_EQ(mine->text->y, theirs->text->y) << id.to_string();
            EXPECT_EQ(mine->text->width, theirs->text->width) << id.to_string();
        }
    }
}

// Undo and redo of a step that adds or removes a canvas root lay out only the root that comes back, and
// leave the other roots' boxes as they were, equal to a fresh layout.
TEST(LayoutEngine, HistoryOverTheRootListWalksOnlyTheRootsItBringsBack) {
    struct Case {
        const char* name;
        void (*edit)(Document&, NodeId c);
        std::vector<int> walked_on_undo;  // indices into a, b, c and the added root d
        std::vector<int> walked_on_redo;
    } cases[] = {
        {"delete an artboard", [](Document& d, NodeId c) { d.remove(c); }, {2}, {}},
        {"add an artboard",
         [](Document& d, NodeId) { add_node(d, add_root(d, "width: 30px", {900, 0}), "div", "height: 3px"); }, {},
         {3}},
        {"move an artboard to the back", [](Document& d, NodeId c) { d.move_node(c, std::nullopt, 0, {600, 0}); },
         {2}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<NodeId> roots;
        for (int i = 0; i < 3; ++i) {
            roots.push_back(add_root(f.doc, "width: 100px", {float(i) * 200, 0}));
            add_node(f.doc, roots.back(), "div", "height: 10px");
        }
        f.update();
        f.doc.checkpoint();
        c.edit(f.doc, roots[2]);
        f.update();
        if (f.doc.roots().size() > 3) roots.push_back(f.doc.roots().back());
        const auto walked = [&](const std::vector<int>& indices) {
            std::vector<NodeId> out;
            for (int i : indices) out.push_back(roots[static_cast<std::size_t>(i)]);
            return out;
        };
        ASSERT_TRUE(f.doc.undo());
        f.update();
        EXPECT_EQ(f.engine.last_update().roots_walked, walked(c.walked_on_undo));
        expect_boxes_as_fresh(f);
        ASSERT_TRUE(f.doc.redo());
        f.update();
        EXPECT_EQ(f.engine.last_update().roots_walked, walked(c.walked_on_redo));
        expect_boxes_as_fresh(f);
    }
}

// Roots laid out a few at a time, with edits while others wait, end as one whole update on the same
// document would leave them; until then the roots left have no boxes and the revision is not seen.
TEST(LayoutEngine, RootsLaidOutInSlicesEndAsAWholeUpdate) {
    struct Case {
        const char* name;
        // 0 to 3: the roots; the first two are laid out first, the others wait.
        void (*edit)(Document&, const std::vector<NodeId>& roots, const std::vector<NodeId>& children);
    };
    const Case cases[] = {
        {"no edit", [](Document&, const std::vector<NodeId>&, const std::vector<NodeId>&) {}},
        {"a laid-out root's child restyled",
         [](Document& d, const std::vector<NodeId>&, const std::vector<NodeId>& c) {
             d.node_mut(c[0])->style.set("width", "70px");
         }},
        {"a waiting root's child restyled",
         [](Document& d, const std::vector<NodeId>&, const std::vector<NodeId>& c) {
             d.node_mut(c[3])->style.set("padding", "9px");
         }},
        {"a waiting root removed",
         [](Document& d, const std::vector<NodeId>& r, const std::vector<NodeId>&) { d.remove(r[2]); }},
        {"a laid-out root moved",
         [](Document& d, const std::vector<NodeId>& r, const std::vector<NodeId>&) {
             d.set_root_position(r[1], {40, 900});
         }},
        {"a child moved from a laid-out root to a waiting one",
         [](Document& d, const std::vector<NodeId>& r, const std::vector<NodeId>& c) {
             d.move_node(c[0], r[3], std::nullopt, {});
         }},
        {"a root added",
         [](Document& d, const std::vector<NodeId>&, const std::vector<NodeId>&) {
             const NodeId root = add_root(d, "display: flex; width: 120px", {0, 1200});
             add_text(d, root, "late");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<NodeId> roots, children;
        for (int i = 0; i < 4; ++i) {
            const NodeId root = add_root(f.doc, "display: flex; flex-wrap: wrap; gap: 4px; width: 200px; height: 300px",
                                         {float(i) * 300, 0});
            const NodeId card = add_node(f.doc, root, "div", "width: 90px; padding: 2px");
            add_text(f.doc, card, "card " + std::to_string(i));
            add_node(f.doc, card, "div", "position: absolute; right: 0; width: 5px; height: 5px");
            roots.push_back(root);
            children.push_back(card);
        }
        const auto first_two = [&](NodeId id) { return id == roots[0] || id == roots[1]; };
        EXPECT_TRUE(f.engine.update_roots(f.doc, f.shaper, f.sizes, first_two));
        EXPECT_TRUE(f.engine.waiting());
        EXPECT_NE(f.engine.get(children[1]), nullptr);
        EXPECT_EQ(f.engine.get(roots[2]), nullptr);
        EXPECT_NE(f.engine.seen_revision(), f.doc.layout_revision());
        // Nothing wanted to lay out: the roots wait, and nothing is laid out again.
        const std::uint64_t generation = f.engine.generation();
        EXPECT_TRUE(f.engine.update_roots(f.doc, f.shaper, f.sizes, [](NodeId) { return false; }));
        EXPECT_EQ(f.engine.generation(), generation);

        c.edit(f.doc, roots, children);
        // One root a slice, bounded by the roots there are.
        for (std::size_t slice = 0; slice <= f.doc.roots().size() && f.engine.waiting(); ++slice) {
            std::size_t taken = 0;
            f.engine.update_roots(f.doc, f.shaper, f.sizes, [&](NodeId) { return taken++ < 1; });
        }
        EXPECT_FALSE(f.engine.waiting());
        EXPECT_EQ(f.engine.seen_revision(), f.doc.layout_revision());
        expect_boxes_as_fresh(f);
        // Edits after the slices walk their own root alone again.
        f.doc.node_mut(children[1])->style.set("width", "40px");
        f.update();
        EXPECT_EQ(f.engine.last_update().roots_walked, std::vector<NodeId>{roots[1]});
        expect_boxes_as_fresh(f);
    }
}

// A whole update while roots wait lays out all of them.
TEST(LayoutEngine, WholeUpdateLaysOutTheRootsThatWait) {
    Fixture f;
    const NodeId a = add_root(f.doc, "width: 100px; height: 20px");
    const NodeId b = add_root(f.doc, "width: 100px; height: 20px", {500, 0});
    add_text(f.doc, b, "waits");
    EXPECT_TRUE(f.engine.update_roots(f.doc, f.shaper, f.sizes, [&](NodeId id) { return id == a; }));
    f.update();
    EXPECT_FALSE(f.engine.waiting());
    EXPECT_EQ(f.engine.last_update().roots_walked, std::vector<NodeId>{b});
    expect_boxes_as_fresh(f);
}

// The width an inline-block shrinks to fit in follows an edit of its parent's padding or display alone, as
// in a fresh layout ("Frame order" is 110 px at 10 px a character, "Frame" 50, the object's padding 24).
TEST(LayoutEngine, InlineBlockFollowsItsParentsPaddingEdits) {
    struct Edit {
        const char* property;
        const char* value;
        float width;
    } edits[] = {{"padding-left", "0px", 118}, {"padding-right", "0px", 130}, {"padding-right", "40px", 90},
                 {"padding-left", "30px", 74}, {"display", "inline-block", 74}};
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 130px; padding: 0 12px");
    add_node(f.doc, root, "", "", Content::text("\xEF\xBF\xBC"));
    const NodeId object = add_node(f.doc, root, "span", "display: inline-block; padding: 0 12px; line-height: 20px");
    add_node(f.doc, object, "", "", Content::text("Frame order"));
    f.update();
    ASSERT_NE(f.engine.get(object), nullptr);
    EXPECT_EQ(f.engine.get(object)->rect.w, 106);
    for (const Edit& e : edits) {
        f.doc.node_mut(root)->style.set(e.property, e.value);
        f.update();
        EXPECT_EQ(f.engine.get(object)->rect.w, e.width) << e.property << ": " << e.value;
        expect_as_fresh(f);
    }
}

// An object's boxes are laid out by its parent, which it hangs under out of flow; the text that embeds it
// only measures it. When the text lays it out after the parent did (here the text is positioned and hangs
// under the root, laid out after the grid), the boxes inside the object still fill the object's own box,
// and an edit that lays out only the parent again gives the same boxes.
TEST(LayoutEngine, ObjectsKeepTheBoxesTheirParentGaveThem) {
    Fixture f;
    const NodeId root = add_root(f.doc, "");
    const NodeId grid = add_node(f.doc, root, "div", "display: grid");
    const NodeId item = add_node(f.doc, grid, "div", "width: 40px");
    const NodeId moved = add_text(f.doc, item, "a sit lorem ipsum");
    add_node(f.doc, grid, "p", "position: absolute", Content::text("\xEF\xBF\xBC ipsum"));
    const NodeId object = add_node(f.doc, grid, "span", "width: 30%");
    const NodeId inside = add_text(f.doc, object, "a lorem ipsum");
    const NodeId other = add_root(f.doc, "", {500, 0});
    f.update();
    ASSERT_TRUE(f.engine.inline_owners().contains(object));
    EXPECT_EQ(f.at(inside).size.width, f.at(object).size.width);
    f.doc.move_node(moved, other, std::nullopt, {});
    f.update();
    EXPECT_EQ(f.at(inside).size.width, f.at(object).size.width);
    expect_as_fresh(f);
}

// A hidden text is placed at a width of 0, which its min-content measurement before it was hidden also
// had: the sizes of its objects measured then are forgotten, as in a text never measured.
TEST(LayoutEngine, HiddenTextForgetsTheSizesOfItsObjects) {
    Fixture f;
    const NodeId root = add_root(f.doc, "");
    const NodeId span = add_node(f.doc, root, "span", "");
    add_text(f.doc, span, "dolor lorem sit \xEF\xBF\xBC");
    const NodeId object = add_node(f.doc, span, "span", "height: 5px; vertical-align: middle");
    f.update();
    ASSERT_TRUE(f.engine.inline_owners().contains(object));
    f.doc.node_mut(root)->style.set("display", "none");
    f.update();
    expect_as_fresh(f);
}

// An object placed before its owner's text (the text is positioned and hangs under the root, placed after
// the object's ancestors) is placed again once the text is: also in an edit's placement, where the boxes
// on the way down to the object did not move in the second round.
TEST(LayoutEngine, ObjectPlacedBeforeItsOwnerFollowsTheOwnersNewBox) {
    Fixture f;
    const NodeId root = add_root(f.doc, "");
    const NodeId above = add_node(f.doc, add_node(f.doc, root, "div", ""), "div", "");
    NodeId at = root;
    for (int i = 0; i < 4; ++i) at = add_node(f.doc, at, "div", "");
    add_node(f.doc, at, "", "position: absolute", Content::text("Olvik many a \xEF\xBF\xBC quick dog"));
    const NodeId object = add_node(f.doc, at, "span", "");
    f.update();
    ASSERT_TRUE(f.engine.inline_owners().contains(object));
    f.doc.node_mut(above)->style.set("height", "12px");
    f.update();
    expect_as_fresh(f);
}

// A change inside an inline object that changes its size lays its owner's lines out again, also where the
// owner's box keeps its place and size (two lines in a 120 px block, "a " 20 px and "lorem" 50; the
// object, 10 px high, is as wide as the wider of the two boxes it holds, 50 px and 20, in a block): the
// placement from the edit gives the owner the lines of a fresh layout, not those it had.
TEST(LayoutEngine, AnObjectsNewSizeLaysItsOwnersLinesAgain) {
    struct Objects {
        NodeId text, object, holder, wide;
    };
    struct Case {
        const char* name;
        void (*edit)(Document&, const Objects&);
        float line_width;  // the owner's first line after the edit
    } cases[] = {
        {"the wide box leaves the object", [](Document& d, const Objects& o) { d.remove(o.wide); }, 100},
        {"the wide box moves out of the object",
         [](Document& d, const Objects& o) { d.move_node(o.wide, *d.get(o.object)->parent, std::nullopt, {}); }, 100},
        {"a wider box joins the object",
         [](Document& d, const Objects& o) { add_node(d, o.holder, "div", "width: 60px; height: 2px"); }, 80},
        {"the wide box widens", [](Document& d, const Objects& o) { d.node_mut(o.wide)->style.set("width", "60px"); }, 80},
        {"the wide box is hidden",
         [](Document& d, const Objects& o) { d.node_mut(o.wide)->style.set("display", "none"); }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const NodeId root = add_node(f.doc, add_root(f.doc, "padding: 2px"), "div", "width: 120px");
        Objects o;
        o.text = add_text(f.doc, root, "a \xEF\xBF\xBC lorem ipsum");
        o.object = add_node(f.doc, root, "span", "display: inline-block; height: 10px");
        o.holder = add_node(f.doc, o.object, "div", "");
        o.wide = add_node(f.doc, o.holder, "div", "width: 50px; height: 4px");
        add_node(f.doc, o.holder, "div", "width: 20px; height: 4px");
        add_text(f.doc, root, "after");
        f.update();
        ASSERT_TRUE(f.engine.inline_owners().contains(o.object));
        ASSERT_EQ(f.engine.get(o.text)->text->layout->lines.size(), 2u);
        ASSERT_EQ(f.engine.get(o.text)->text->layout->lines[0].width, 70);
        const Rect owner = f.engine.get(o.text)->rect;
        c.edit(f.doc, o);
        f.update();
        EXPECT_EQ(f.engine.get(o.text)->rect, owner);
        ASSERT_EQ(f.engine.get(o.text)->text->layout->lines.size(), 2u);
        EXPECT_EQ(f.engine.get(o.text)->text->layout->lines[0].width, c.line_width);
        expect_boxes_as_fresh(f);
    }
}

// A table learns its minimum width while its parent lays it out, and restyles itself then: the parent's
// answers computed before that restyling must not return through the cut-off when the table is laid out
// again at the width it can have, also when the parent answered more requests after the restyling.
TEST(LayoutEngine, TableWidenedInsideATableLaysOutAsFresh) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 600px");
    const NodeId outer = add_node(f.doc, root, "table", "display: grid; grid-template-columns: repeat(2, auto)");
    const NodeId inner = add_node(f.doc, outer, "table", "display: grid; grid-template-columns: repeat(2, auto)");
    add_node(f.doc, inner, "td", "grid-column: 1 / span 1", Content::text("a around lines clearing"));
    f.update();
    EXPECT_EQ(f.at(inner).size.width, 80);
    f.doc.node_mut(inner)->style.set("gap", "2px");
    f.update();
    EXPECT_EQ(f.at(inner).size.width, 82);
    expect_as_fresh(f);
}

TEST(LayoutEngine, ObjectVerticalAlignment) {
    struct Case {
        const char* value;
        ObjectAlign align;
        float shift;
    };
    const Case cases[] = {
        {"10px", ObjectAlign::Shift, -10}, {"50%", ObjectAlign::Shift, -10}, {" top ", ObjectAlign::LineTop, 0},
        {"text-top", ObjectAlign::Top, 12}, {"bottom", ObjectAlign::LineBottom, 0},
        {"text-bottom", ObjectAlign::Bottom, 4}, {"middle", ObjectAlign::Middle, 8}, {"sub", ObjectAlign::Shift, 5},
        {"super", ObjectAlign::Shift, -(20.0f / 3 + 1)}, {"auto", ObjectAlign::Shift, -0.0f},
        {"1em", ObjectAlign::Shift, -20}, {"oops(", ObjectAlign::Baseline, 0},
    };
    FixedShaper shaper;
    TextStyle text;
    text.font_size = 20;
    const FontMetrics metrics = shaper.metrics(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto [align, value] = object_alignment(c.value, text, metrics, StyleEnv{});
        EXPECT_EQ(align, c.align);
        EXPECT_EQ(value, c.shift);
        EXPECT_EQ(std::signbit(value), std::signbit(c.shift));
    }
    EXPECT_EQ(object_alignment(std::nullopt, text, metrics, StyleEnv{}).first, ObjectAlign::Baseline);
    FontMetrics no_raise = metrics;
    no_raise.extra_ascent.reset();
    EXPECT_EQ(object_alignment("10px", text, no_raise, StyleEnv{}).first, ObjectAlign::Baseline);
}

TEST(LayoutEngine, VerticalAlignReachesTheTextLeaf) {
    InlineObjects t("display: inline-block; width: 20px; height: 10px; vertical-align: 10px");
    ASSERT_EQ(t.leaf().objects.size(), 2u);
    EXPECT_EQ(t.leaf().objects[0].align, ObjectAlign::Shift);
    EXPECT_EQ(t.leaf().objects[0].value, -10);
    EXPECT_EQ(t.leaf().objects[1].align, ObjectAlign::Baseline);
}

TEST(LayoutEngine, HiddenSubtreesAndChildlessContainers) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 200px");
    const NodeId hidden = add_node(f.doc, root, "div", "display: none; width: 50px; height: 50px");
    const NodeId inside = add_node(f.doc, hidden, "div", "width: 10px; height: 10px");
    const NodeId flex = add_node(f.doc, root, "div", "display: flex; height: 5px; padding: 3px; border: 1px solid");
    const NodeId grid = add_node(f.doc, root, "div", "display: grid; width: 9px; padding: 2px");
    f.update();
    for (NodeId id : {hidden, inside}) {
        EXPECT_EQ(f.at(id).size.width, 0);
        EXPECT_EQ(f.at(id).size.height, 0);
    }
    EXPECT_EQ(f.at(flex).size.width, 200);
    EXPECT_EQ(f.at(flex).size.height, 8);  // border-box: never below padding and border
    EXPECT_EQ(f.at(grid).size.width, 9);
    EXPECT_EQ(f.at(grid).size.height, 4);
}

TEST(LayoutEngine, DeepDocumentLaysOut) {
    Fixture f;
    NodeId at = add_root(f.doc, "padding-left: 1px");
    for (std::size_t level = 1; level < MAX_NESTING; ++level) at = add_node(f.doc, at, "div", "padding-left: 1px");
    add_text(f.doc, at, "x");
    f.update();
    EXPECT_EQ(f.engine.entries().size(), MAX_NESTING);
    EXPECT_EQ(f.at(f.doc.roots()[0]).size.height, f.at(at).size.height);
    f.doc.remove(f.doc.roots()[0]);
    f.update();
    EXPECT_TRUE(f.engine.entries().empty());
}

// ---- Child layout ----

struct Measured {
    box_layout::Tree tree;
    FixedShaper shaper;
    CalcMap calcs;
    TableSet tables;
    StandIns stand_ins;
    CalcView view{tree, calcs, tables, stand_ins, shaper};
};

TEST(CalcView, ReplacedMeasure) {
    using box_layout::AvailableSpace;
    struct Case {
        std::optional<NaturalSize> natural;
        box_layout::OptSize known;
        box_layout::Size<float> expected;
    };
    const Case cases[] = {
        {NaturalSize{200, 100}, {50.0f, std::nullopt}, {50, 25}},
        {NaturalSize{200, 100}, {std::nullopt, 40.0f}, {80, 40}},
        {NaturalSize{0, 100}, {std::nullopt, 40.0f}, {0, 40}},
        {NaturalSize{200, 0}, {50.0f, std::nullopt}, {50, 0}},
        {NaturalSize{200, 100}, {7.0f, 8.0f}, {7, 8}},
        {NaturalSize{200, 100}, {}, {200, 100}},
        {std::nullopt, {}, {0, 0}},
        {std::nullopt, {5.0f, std::nullopt}, {5, 0}},
    };
    for (const Case& c : cases) {
        Measured m;
        const box_layout::NodeId n = m.tree.new_leaf_with_context({}, Leaf::replaced(c.natural));
        const auto size =
            m.view.measure(n, c.known, {AvailableSpace::max_content(), AvailableSpace::max_content()});
        EXPECT_EQ(size, c.expected);
    }
    Measured m;
    EXPECT_EQ(m.view.measure(m.tree.new_leaf({}), {}, {}), (box_layout::Size<float>{0, 0}));
}

TEST(CalcView, TextMeasure) {
    using box_layout::AvailableSpace;
    struct Case {
        const char* text;
        AvailableSpace width;
        box_layout::Size<float> expected;
    };
    const Case cases[] = {
        // Two lines, the widest 280: the definite width.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbb", AvailableSpace::definite(300), {300, 32}},
        {"aaaaaaaaaaaa", AvailableSpace::definite(300), {120, 16}},
        {"aaaa bb cccccc", AvailableSpace::min_content(), {60, 48}},
        {"aaaa bb cccccc", AvailableSpace::max_content(), {140, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Measured m;
        TextStyle style;
        Computed computed;
        computed.text = style;
        const box_layout::NodeId n =
            m.tree.new_leaf_with_context({}, Leaf::text(build_text_leaf(c.text, {}, computed, StyleEnv{}, m.shaper)));
        EXPECT_EQ(m.view.measure(n, {}, {c.width, AvailableSpace::max_content()}), c.expected);
    }
}

TEST(CalcView, ObjectMetrics) {
    using box_layout::AvailableSpace;
    using box_layout::LengthPercentage;
    using box_layout::LengthPercentageAuto;
    Measured m;
    // 20 px tall, margins 2 (top) and 3 (bottom), a baseline at 12 from a text child with 12 px ascent.
    box_layout::BoxStyle object;
    object.size.height = box_layout::Dimension::length(20);
    object.margin.top = LengthPercentageAuto::length(2);
    object.margin.bottom = LengthPercentageAuto::length(3);
    Computed computed;
    const box_layout::NodeId text =
        m.tree.new_leaf_with_context({}, Leaf::text(build_text_leaf("ab", {}, computed, StyleEnv{}, m.shaper)));
    const box_layout::NodeId with_baseline = m.tree.new_with_children(object, std::vector{text});
    const ObjectMetrics a = m.view.object_metrics(with_baseline, AvailableSpace::Kind::MaxContent, 0);
    EXPECT_EQ(a.above, 14);
    EXPECT_EQ(a.below, 11);
    EXPECT_EQ(a.lead, 20);
    const box_layout::NodeId without = m.tree.new_leaf(object);
    const ObjectMetrics b = m.view.object_metrics(without, AvailableSpace::Kind::MaxContent, 0);
    EXPECT_EQ(b.above, 25);
    EXPECT_EQ(b.below, 0);

    // A definite width of 100, margins of 5 each side, min-content 30, max-content 200: used width 90.
    box_layout::BoxStyle block;
    block.margin = {LengthPercentageAuto::length(5), LengthPercentageAuto::length(5), LengthPercentageAuto::length(5),
                    LengthPercentageAuto::length(5)};
    const box_layout::NodeId words = m.tree.new_leaf_with_context(
        {}, Leaf::text(build_text_leaf("aaa bbb ccc ddd ee f", {}, computed, StyleEnv{}, m.shaper)));
    const box_layout::NodeId wide = m.tree.new_with_children(block, std::vector{words});
    const ObjectMetrics c = m.view.object_metrics(wide, AvailableSpace::Kind::Definite, 100);
    EXPECT_EQ(c.lead, 95);
    EXPECT_EQ(c.trail, 5);
    EXPECT_EQ(m.view.object_metrics(wide, AvailableSpace::Kind::MinContent, 0).lead, 35);
    EXPECT_EQ(m.view.object_metrics(wide, AvailableSpace::Kind::MaxContent, 0).lead, 205);
}

TEST(CalcView, ResolveCalc) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        LayoutCalc calc;
        float basis;
        float expected;
    };
    const Case cases[] = {
        {"no terms", {{}, std::nullopt}, 100, -0.0f},
        {"a sum", {{{10, 0.5f}, {-2, 0}}, std::nullopt}, 100, 58},
        {"min of nothing", {{}, MathOp::Min}, 100, inf},
        {"max of nothing", {{}, MathOp::Max}, 100, -inf},
        {"min", {{{10, 0}, {0, 0.05f}}, MathOp::Min}, 100, 5},
        {"clamp", {{{0, 0}, {0, 1}, {50, 0}}, MathOp::Clamp}, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalcMap calcs{{c.calc.handle(), &c.calc}};
        const float v = resolve_calc(calcs, c.calc.handle(), c.basis);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(std::signbit(v), std::signbit(c.expected));
        EXPECT_EQ(resolve_calc(calcs, c.calc.handle() + 8, c.basis), 0);
        EXPECT_EQ(resolve_calc(CalcMap{}, c.calc.handle(), c.basis), 0);
    }
}

TEST(LayoutEngine, CalcLengthsResolveInLayout) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 200px");
    const NodeId child = add_node(f.doc, root, "div", "width: calc(50% + 10px); height: 3px");
    f.update();
    EXPECT_EQ(f.at(child).size.width, 110);
}

}  // namespace

// ---- What an update costs ----

TEST(LayoutEngine, LeafWidthChangeRecomputesOneNodeAndShapesNothing) {
    Fixture f;
    // The texts' widths do not depend on the leaf's, so their kept lines serve again.
    const NodeId root = add_root(f.doc, "width: 400px");
    for (int i = 0; i < 5; ++i) add_text(f.doc, root, "lorem ipsum dolor sit amet " + std::to_string(i));
    const NodeId leaf = add_node(f.doc, root, "div", "width: 20px; height: 10px");
    design_core::testing::CountingShaper counting(f.shaper);
    f.engine.update(f.doc, counting, f.sizes);
    counting.reset();
    f.doc.node_mut(leaf)->style.set("width", "30px");
    f.engine.update(f.doc, counting, f.sizes);
    EXPECT_EQ(f.engine.last_update().recomputed, std::vector<NodeId>{leaf});
    EXPECT_EQ(counting.shape_calls, 0u);
    EXPECT_EQ(f.at(leaf).size.width, 30);
}

TEST(LayoutEngine, EditInOneOfTenArtboardsWalksOnlyIt) {
    Fixture f;
    std::vector<NodeId> texts;
    for (int r = 0; r < 10; ++r) {
        const NodeId root = add_root(f.doc, "width: 200px", {float(r) * 300, 0});
        texts.push_back(add_text(f.doc, root, "artboard " + std::to_string(r)));
    }
    f.update();
    f.doc.node_mut(texts[6])->content = Content::text("edited");
    f.update();
    const NodeId edited_root = f.doc.roots()[6];
    EXPECT_EQ(f.engine.last_update().roots_walked, std::vector<NodeId>{edited_root});
    EXPECT_EQ(f.engine.last_update().roots_laid_out, std::vector<NodeId>{edited_root});
    EXPECT_EQ(f.engine.last_update().recomputed, std::vector<NodeId>{texts[6]});
}

// An edit places again only what it changed: the root, the path down to the change, the restyled subtrees
// and the boxes whose layouts changed; a subtree whose layouts stood but whose origin moved is moved, its
// boxes keeping their text layouts. Every box is where a new engine places it.
TEST(LayoutEngine, AnEditPlacesOnlyWhatItChanged) {
    struct Case {
        const char* what;
        std::function<void(Document&, NodeId root, const std::vector<NodeId>& cards)> edit;
        std::size_t recomputed;
        std::size_t placed;
        std::size_t moved;
    };
    auto first_text = [](Document& doc, NodeId card) { return doc.children(card)[0]; };
    const Case cases[] = {
        {"a text's colour in the fourth card",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) {
             doc.node_mut(first_text(doc, cards[3]))->style.set("color", "red");
         },
         1, 3, 0},
        {"a text's width in the last card, which grows",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) {
             doc.node_mut(first_text(doc, cards[9]))->style.set("width", "20px");
         },
         1, 3, 4},
        // The edited text, its card and the root are placed; the card's other texts and the six later cards
        // with their texts move. (The text that grows above moves the four below it likewise.)
        {"a text's height in the fourth card: the later cards move",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) {
             doc.node_mut(first_text(doc, cards[3]))->style.set("height", "50px");
         },
         1, 3, 4 + 6 * 6},
        {"the first card's padding: every card moves",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) {
             doc.node_mut(cards[0])->style.set("padding", "10px");
         },
         1, 7, 9 * 6},
        {"the root's font size", [](Document& doc, NodeId root, const std::vector<NodeId>&) {
             doc.node_mut(root)->style.set("font-size", "20px");
         },
         61, 61, 0},
        // A change of a child list mirrors only what the list gained: the parents whose lists changed and the
        // new or moved nodes are recomputed, the root and those cards placed, the later cards moved.
        {"a text inserted in the fourth card",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) {
             design_core::testing::add_text(doc, cards[3], "inserted");
         },
         2, 1 + 7, 6 * 6},
        {"a text deleted from the fourth card",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) { doc.remove(first_text(doc, cards[3])); },
         1, 1 + 5, 6 * 6},
        // Both cards are placed: the fourth one text shorter, the fifth one longer; the later cards stay.
        {"a text moved to the front of the fifth card",
         [&](Document& doc, NodeId, const std::vector<NodeId>& cards) {
             doc.move_node(first_text(doc, cards[3]), cards[4], 0, {});
         },
         3, 1 + 5 + 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        std::vector<NodeId> cards;
        for (int i = 0; i < 10; ++i) {
            cards.push_back(add_node(f.doc, root, "div", "display: flex; flex-direction: column; padding: 4px"));
            for (int t = 0; t < 5; ++t) add_text(f.doc, cards.back(), "lorem ipsum dolor " + std::to_string(t));
        }
        f.update();
        c.edit(f.doc, root, cards);
        f.update();
        const UpdateStats& stats = f.engine.last_update();
        std::printf("%s: %zu recomputed, %zu placed, %zu moved\n", c.what, stats.recomputed.size(),
                    stats.boxes_placed, stats.boxes_moved);
        EXPECT_EQ(stats.recomputed.size(), c.recomputed);
        EXPECT_EQ(stats.boxes_placed, c.placed);
        EXPECT_EQ(stats.boxes_moved, c.moved);
        expect_boxes_as_fresh(f);
    }
}

// Boxes that move join their painted bounds as they move: shadows, clips, transforms, a hidden card (whose
// boxes keep bounds of their own rectangles, as no bounds walk reaches them), a hidden text, and a box that
// hangs under the root beyond its card each end where a new engine puts them, after an edit of the first
// card that moves every later card.
TEST(LayoutEngine, MovedBoxesHaveTheBoundsOfAFreshLayout) {
    const char* const later[] = {
        "padding: 4px; box-shadow: 3px 4px 6px 2px black",
        "padding: 4px; width: 40px; overflow: hidden; border-radius: 8px",
        "padding: 4px; transform: rotate(10deg)",
        "padding: 4px; text-shadow: 2px 2px 3px black",
        "padding: 4px",
    };
    struct Case {
        const char* what;
        std::function<void(Document&, NodeId first)> edit;
    };
    const Case cases[] = {
        {"the first card's height", [](Document& doc, NodeId first) { doc.node_mut(first)->style.set("height", "90px"); }},
        {"a text inserted in the first card", [](Document& doc, NodeId first) { add_text(doc, first, "inserted"); }},
        {"a text deleted from the first card", [](Document& doc, NodeId first) { doc.remove(doc.children(first)[0]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px; position: relative");
        const NodeId first = add_node(f.doc, root, "div", "padding: 4px");
        add_text(f.doc, first, "first card");
        for (const char* style : later) {
            const NodeId card = add_node(f.doc, root, "div", style);
            add_text(f.doc, card, "a rather long line of text in a card");
            f.doc.node_mut(add_text(f.doc, card, "hidden text"))->hidden = true;
        }
        const NodeId hidden = add_node(f.doc, root, "div", "padding: 4px; box-shadow: 0 0 9px black");
        f.doc.node_mut(hidden)->hidden = true;
        add_text(f.doc, add_node(f.doc, hidden, "div", "padding: 2px; box-shadow: 0 0 5px black"), "under a hidden card");
        const NodeId holder = add_node(f.doc, root, "div", "padding: 4px");
        add_text(f.doc, holder, "holds a box hung under the root");
        add_text(f.doc, add_node(f.doc, holder, "div", "position: absolute; right: 4px; width: 50px; box-shadow: 0 0 4px black"),
                 "hung");
        f.update();
        c.edit(f.doc, first);
        f.update();
        EXPECT_GT(f.engine.last_update().boxes_moved, 0u);
        expect_boxes_as_fresh(f);
    }
}

// A layer dragged inside an artboard: each move writes the left and top of a box that hangs under its
// containing block beyond its parent, and only that box is recomputed, laid out and placed with its own
// subtree (the artboard's other cards stay); every box is where a new engine places it.
TEST(LayoutEngine, DraggingAnAbsoluteLayerPlacesOnlyItsSubtree) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 600px; position: relative");
    for (int i = 0; i < 20; ++i) add_text(f.doc, add_node(f.doc, root, "div", "padding: 4px"), "card");
    const NodeId wrapper = add_node(f.doc, root, "div", "padding: 4px");
    const NodeId layer = add_node(f.doc, wrapper, "div", "position: absolute; left: 10px; top: 10px; width: 80px");
    for (int t = 0; t < 3; ++t) add_text(f.doc, layer, "label " + std::to_string(t));
    f.update();
    for (const auto& [left, top] : std::vector<std::pair<int, int>>{{30, 12}, {31, 40}, {200, 300}, {-5, 0}}) {
        SCOPED_TRACE(std::to_string(left) + ", " + std::to_string(top));
        Node* node = f.doc.node_mut(layer);
        node->style.set("left", std::to_string(left) + "px");
        node->style.set("top", std::to_string(top) + "px");
        f.update();
        const UpdateStats& stats = f.engine.last_update();
        EXPECT_EQ(stats.recomputed, std::vector<NodeId>{layer});
        EXPECT_LE(stats.boxes_placed + stats.boxes_moved, 1u + 1 + 3);  // the root, the layer, its texts
        expect_boxes_as_fresh(f);
        EXPECT_EQ(f.engine.get(layer)->rect.x, float(left));
    }
}

// The record of rewritten boxes names what an update placed or moved, and nothing once a whole walk
// may have rewritten any box.
TEST(LayoutEngine, TheRecordOfRewrittenBoxesNamesWhatAnEditMoved) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 600px; position: relative");
    for (int i = 0; i < 20; ++i) add_text(f.doc, add_node(f.doc, root, "div", "padding: 4px"), "card");
    const NodeId layer = add_node(f.doc, root, "div", "position: absolute; left: 10px; top: 10px; width: 80px");
    std::vector<NodeId> labels;
    for (int t = 0; t < 3; ++t) labels.push_back(add_text(f.doc, layer, "label " + std::to_string(t)));
    f.update();
    const std::uint64_t before = f.engine.generation();
    EXPECT_FALSE(f.engine.rewritten_since(before - 1)) << "the first layout is a whole walk";
    ASSERT_TRUE(f.engine.rewritten_since(before));
    EXPECT_TRUE(f.engine.rewritten_since(before)->empty());

    f.doc.node_mut(layer)->style.set("left", "40px");
    f.update();
    const std::optional<std::span<const NodeId>> drag = f.engine.rewritten_since(before);
    ASSERT_TRUE(drag);
    const std::unordered_set<NodeId> named(drag->begin(), drag->end());
    for (NodeId id : labels) EXPECT_TRUE(named.contains(id));
    EXPECT_TRUE(named.contains(layer));
    EXPECT_LE(named.size(), 1u + 1 + 3);  // the root, the layer, its texts
    // A later edit adds to the record; a reader at the drag's generation sees only it.
    const std::uint64_t dragged = f.engine.generation();
    f.doc.node_mut(layer)->style.set("top", "50px");
    f.update();
    EXPECT_EQ(f.engine.rewritten_since(before)->size(), drag->size() + f.engine.rewritten_since(dragged)->size());
    ASSERT_TRUE(f.engine.rewritten_since(dragged));
    EXPECT_FALSE(f.engine.rewritten_since(dragged)->empty());

    f.engine.invalidate();
    f.update();
    EXPECT_FALSE(f.engine.rewritten_since(dragged));
    EXPECT_TRUE(f.engine.rewritten_since(f.engine.generation())->empty());
}

// An item's number follows its earlier siblings: a `value` given to the first item of a list numbers the
// items after it again, although their boxes did not move.
TEST(LayoutEngine, AnItemsNewValueNumbersTheItemsAfterIt) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; padding-left: 40px");
    const NodeId list = add_node(f.doc, root, "ol", "list-style-type: decimal");
    std::vector<NodeId> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(add_node(f.doc, list, "li", ""));
        add_text(f.doc, items.back(), "item");
    }
    f.update();
    f.doc.node_mut(items[0])->attributes = {{"value", "5"}};
    f.update();
    LayoutEngine fresh("system-ui, sans-serif");
    fresh.update(f.doc, f.shaper, f.sizes);
    for (NodeId item : items) {
        const LayoutBox* mine = f.engine.get(item);
        const LayoutBox* theirs = fresh.get(item);
        ASSERT_TRUE(mine && theirs && mine->marker && theirs->marker && theirs->marker->text());
        ASSERT_NE(mine->marker->text(), nullptr);
        EXPECT_EQ(*mine->marker->text()->text, *theirs->marker->text()->text) << item.to_string();
    }
    EXPECT_EQ(*fresh.get(items[2])->marker->text()->text, "7. ");
}

// Wide subtrees that leave the layout at once (undone, or their layers removed) leave it as a new engine
// would lay the document out, with no platform node left over and the kept parent's platform children in
// the document's order.
TEST(LayoutEngine, WideSubtreesThatLeaveLeaveTheLayoutOfAFreshEngine) {
    constexpr int wide = 2000;
    struct Case {
        const char* name;
        // Adds the wide part under or beside the kept root, then takes it away again.
        std::function<void(Fixture&, NodeId kept)> grow;
        std::function<void(Fixture&, NodeId kept)> leave;
    };
    const auto undo = [](Fixture& f, NodeId) { ASSERT_TRUE(f.doc.undo()); };
    const Case cases[] = {
        {"a wide root undone",
         [](Fixture& f, NodeId) {
             const NodeId root = add_root(f.doc, "width: 200px", {400, 0});
             for (int i = 0; i < wide; ++i) add_text(f.doc, root, "row " + std::to_string(i));
         },
         undo},
        {"children of a kept layer undone, before and after its own",
         [](Fixture& f, NodeId kept) {
             for (int i = 0; i < wide; ++i) {
                 const NodeId id = f.doc.create("p", css(""), Content::text("row " + std::to_string(i)));
                 f.doc.attach(id, kept, i % 2 == 0 ? std::optional<std::size_t>(1) : std::nullopt, {0, 0});
             }
         },
         undo},
        {"a wide layer inside a kept one undone",
         [](Fixture& f, NodeId kept) {
             const NodeId frame = add_node(f.doc, kept, "div", "padding: 2px");
             for (int i = 0; i < wide; ++i) add_text(f.doc, frame, "row " + std::to_string(i));
         },
         undo},
        {"every other child of a kept layer removed",
         [](Fixture& f, NodeId kept) {
             for (int i = 0; i < wide; ++i) add_text(f.doc, kept, "row " + std::to_string(i));
         },
         [](Fixture& f, NodeId kept) {
             const std::vector<NodeId> children(f.doc.children(kept).begin(), f.doc.children(kept).end());
             for (std::size_t i = 1; i < children.size(); i += 2) f.doc.remove(children[i]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const NodeId kept = add_root(f.doc, "width: 300px");
        add_text(f.doc, kept, "first");
        add_text(f.doc, kept, "last");
        f.update();
        f.doc.checkpoint();
        c.grow(f, kept);
        f.update();
        c.leave(f, kept);
        f.update();
        expect_boxes_as_fresh(f);
        LayoutEngine fresh("system-ui, sans-serif");
        fresh.update(f.doc, f.shaper, f.sizes);
        EXPECT_EQ(f.engine.tree().live_count(), fresh.tree().live_count());
        const std::span<const NodeId> children = f.doc.children(kept);
        EXPECT_EQ(f.platform_children(kept), std::vector<NodeId>(children.begin(), children.end()));
    }
}
