// The canvas's damage between frames: what the layout's record of rewritten boxes names, compared node by
// node, damages the same areas as comparing every node of the layer; a drag of one absolute layer damages
// its old and new painted areas and looks at its own subtree only.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/canvas/frame/damage.h"
#include "design-core/engine_fixtures.h"
#include "fixed_shaper.h"

namespace {

using design_core::Content;
using design_core::Document;
using design_core::LayoutEngine;
using design_core::NodeId;
using design_core::Rect;
using olvik::canvas::LayerDamage;

NodeId add(Document& doc, std::optional<NodeId> parent, std::string_view style, Content content = Content::children(),
           design_core::Point at = {0, 0}) {
    const NodeId id = doc.create(content.text_value() ? "p" : "div", design_core::testing::css(style), std::move(content));
    doc.attach(id, parent, std::nullopt, at);
    return id;
}

// The damage as a set: the record may name a node twice, and the two comparisons meet nodes in other orders.
std::vector<Rect> as_set(std::vector<Rect> rects) {
    auto key = [](const Rect& r) { return std::tuple(r.x, r.y, r.w, r.h); };
    std::sort(rects.begin(), rects.end(), [&](const Rect& a, const Rect& b) { return key(a) < key(b); });
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    return rects;
}

std::string text_of(const std::vector<Rect>& rects) {
    std::string out;
    for (const Rect& r : rects)
        out += "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
               std::to_string(r.h) + ") ";
    return out;
}

struct Gallery {
    Document doc;
    design_core::testing::FixedShaper shaper;
    design_core::testing::TableSizes sizes;  // no natural sizes
    LayoutEngine layout{"system-ui, sans-serif"};
    std::vector<NodeId> roots;
    NodeId gallery{};
    NodeId layer{};  // an absolutely placed layer over the cards

    // `cards` cards of an image and a caption in a wrapping row, an absolute layer of a few nodes over them,
    // and a second top-level node with a blended card.
    explicit Gallery(int cards) {
        roots.push_back(add(doc, std::nullopt, "width: 1440px; position: relative"));
        gallery = add(doc, roots[0], "display: flex; flex-wrap: wrap; gap: 8px; padding: 8px");
        for (int i = 0; i < cards; ++i) {
            const NodeId card = add(doc, gallery, "width: 140px; display: flex; flex-direction: column; padding: 4px");
            add(doc, card, "height: 120px; background-color: #ccc");
            add(doc, card, "font-size: 13px", Content::text("Card " + std::to_string(i)));
        }
        layer = add(doc, roots[0], "position: absolute; left: 30px; top: 40px; width: 90px; padding: 2px; "
                                   "box-shadow: 0 2px 6px black");
        for (int t = 0; t < 3; ++t) add(doc, layer, "", Content::text("label " + std::to_string(t)));
        roots.push_back(add(doc, std::nullopt, "width: 400px", Content::children(), {1600, 0}));
        for (int i = 0; i < 4; ++i) {
            const NodeId card = add(doc, roots[1], i == 2 ? "padding: 4px; mix-blend-mode: multiply" : "padding: 4px");
            add(doc, card, "", Content::text("Other " + std::to_string(i)));
        }
        update();
    }
    void update() { layout.update(doc, shaper, sizes); }
};

// Seeded random edits of the kinds a designer and an agent make; after each, for every top-level node, the
// damage the record finds equals the damage of comparing every node.
TEST(LayerDamage, TheRecordDamagesWhatComparingEveryNodeDamages) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Gallery g(40);
        std::mt19937 rng(seed);
        auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
        std::vector<LayerDamage> by_record(g.roots.size()), by_walk(g.roots.size());
        for (std::size_t r = 0; r < g.roots.size(); ++r) {
            by_record[r].follow(g.doc, g.layout, g.roots[r]);
            by_walk[r].follow(g.doc, g.layout, g.roots[r], true);
        }
        std::size_t record_looked = 0, walk_looked = 0;
        for (int step = 0; step < 120; ++step) {
            std::vector<NodeId> all;
            for (NodeId root : g.doc.roots())
                for (NodeId id : g.doc.descendants(root)) all.push_back(id);
            const NodeId target = all[below(all.size())];
            const design_core::Node* node = g.doc.get(target);
            std::string what;
            switch (below(10)) {
                case 0:
                    what = "height";
                    g.doc.node_mut(target)->style.set("height", below(2) ? "140px" : "96px");
                    break;
                case 1:
                    what = "font size";
                    g.doc.node_mut(target)->style.set("font-size", below(2) ? "15px" : "11px");
                    break;
                case 2:
                    what = "colour";
                    g.doc.node_mut(target)->style.set("background-color", below(2) ? "red" : "blue");
                    break;
                case 3:
                    what = "text";
                    if (node->content.text_value())
                        g.doc.node_mut(target)->content = Content::text(below(2) ? "a longer caption here" : "x");
                    break;
                case 4:
                    what = "insert";
                    if (node->content.child_ids()) add(g.doc, target, "", Content::text("new"));
                    break;
                case 5:
                    what = "delete";
                    if (node->parent && target != g.layer && target != g.gallery) g.doc.remove(target);
                    break;
                case 6: {
                    what = "move";
                    const NodeId to = all[below(all.size())];
                    if (node->parent && target != g.layer && target != g.gallery && g.doc.get(to)->content.child_ids())
                        g.doc.move_node(target, to, std::nullopt, {});
                    break;
                }
                case 7: {
                    what = "drag";
                    design_core::Node* l = g.doc.node_mut(g.layer);
                    l->style.set("left", std::to_string(below(600)) + "px");
                    l->style.set("top", std::to_string(below(400)) + "px");
                    break;
                }
                case 8:
                    what = "hide";
                    g.doc.node_mut(target)->hidden = !node->hidden;
                    break;
                case 9:
                    what = "top-level move";
                    g.doc.set_root_position(g.roots[below(g.roots.size())],
                                            {float(below(3000)), float(below(900))});
                    break;
            }
            g.update();
            for (std::size_t r = 0; r < g.roots.size(); ++r) {
                const std::vector<Rect> record = as_set(by_record[r].follow(g.doc, g.layout, g.roots[r]));
                const std::vector<Rect> walk = as_set(by_walk[r].follow(g.doc, g.layout, g.roots[r], true));
                record_looked += by_record[r].looked_at();
                walk_looked += by_walk[r].looked_at();
                EXPECT_EQ(record, walk) << "step " << step << " (" << what << "), top-level node " << r
                                        << "\n record: " << text_of(record) << "\n walk:   " << text_of(walk);
            }
        }
        EXPECT_LT(record_looked, walk_looked);
    }
}

// A drag of the absolute layer over 2,000 cards: the damage is the layer's old and new painted areas, and
// only the layer's subtree (and the node the update places it from) is looked at.
TEST(LayerDamage, ADragDamagesTheLayersOldAndNewAreasOnly) {
    Gallery g(500);
    LayerDamage damage;
    damage.follow(g.doc, g.layout, g.roots[0]);
    const Rect root = g.layout.get(g.roots[0])->rect;
    auto relative = [&](Rect r) { return Rect{r.x - root.x, r.y - root.y, r.w, r.h}; };
    for (const auto& [left, top] : std::vector<std::pair<int, int>>{{31, 40}, {200, 300}, {-5, 0}, {700, 12}}) {
        SCOPED_TRACE(std::to_string(left) + ", " + std::to_string(top));
        const Rect before = relative(g.layout.get(g.layer)->bounds);
        design_core::Node* l = g.doc.node_mut(g.layer);
        l->style.set("left", std::to_string(left) + "px");
        l->style.set("top", std::to_string(top) + "px");
        g.update();
        const Rect after = relative(g.layout.get(g.layer)->bounds);
        const std::vector<Rect> found = as_set(damage.follow(g.doc, g.layout, g.roots[0]));
        ASSERT_FALSE(found.empty());
        for (const Rect& d : found) {
            const bool inside_before = d.x >= before.x && d.y >= before.y && d.x + d.w <= before.x + before.w &&
                                       d.y + d.h <= before.y + before.h;
            const bool inside_after = d.x >= after.x && d.y >= after.y && d.x + d.w <= after.x + after.w &&
                                      d.y + d.h <= after.y + after.h;
            EXPECT_TRUE(inside_before || inside_after) << text_of({d});
        }
        EXPECT_NE(std::find(found.begin(), found.end(), before), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), after), found.end());
        // The top-level node, the layer and its texts, some of them named twice (placed, then bounds joined).
        EXPECT_LE(damage.looked_at(), 12u);
    }
}

}  // namespace
