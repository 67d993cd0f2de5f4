// What the import does to converted nodes: inherited values past a vanished element, margins collapsing
// through a parent's edge (CSS 2.1 §8.3.1) and the zero boxes of a reset sheet removed.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "design-core/import/adjust.h"
#include "design-core/import/cascade.h"

using namespace design_core;
using namespace design_core::import;

namespace {

ParsedNode styled(ParsedNode node, const char* css) {
    node.style = Style::parse(css);
    return node;
}

ParsedNode text(const char* tag, const char* css) { return styled(ParsedNode::text(tag, "x"), css); }

ParsedNode frame(const char* tag, const char* css, std::vector<ParsedNode> children = {}) {
    return styled(ParsedNode::frame(tag, std::move(children)), css);
}

}  // namespace

// Values the style has of its own stay, so blue wins over red and takes no link. An inherited
// value brings its link along, as font-family does with var(--font). Width does not inherit in
// CSS, and the custom property is not copied onto the style either.
TEST(ImportAdjust, InheritOntoKeepsOwnValuesAndTakesLinks) {
    Resolved parent;
    parent.props = {{"color", "red"}, {"font-family", "Inter"}, {"--brand", "#f00"}, {"width", "10px"}};
    parent.links = {{"font-family", "var(--font)"}};
    Style style = Style::parse("color: blue");
    inherit_onto(style, parent);
    EXPECT_EQ(style.get("color"), "#0000FF");
    EXPECT_EQ(style.get("font-family"), "Inter");
    EXPECT_EQ(style.token("font-family"), "var(--font)");
    EXPECT_EQ(style.get("--brand"), std::nullopt);
    EXPECT_EQ(style.get("width"), std::nullopt);
    EXPECT_EQ(style.token("color"), std::nullopt);
}

// Expects the margin that would pass through the parent's edge, in pixels, with 16 for both font
// sizes. An em counts the node's own font size: at 2em that is 32, so 1em of margin gives 32,
// while a rem ignores it.
TEST(ImportAdjust, CollapsingMargin) {
    struct Case {
        const char* name;
        std::vector<ParsedNode> siblings;
        Edge edge;
        // No value and zero are different answers: a floated or absolute node, a percentage or a
        // negative margin gives none, while inline content at the edge, as with the span, gives 0.
        std::optional<float> margin;
    };
    std::vector<Case> cases;
    cases.push_back({"em margin", {text("p", "margin-top: 1em")}, Edge::Top, 16.0f});
    cases.push_back({"own font size", {text("p", "font-size: 2em; margin-top: 1em")}, Edge::Top, 32.0f});
    cases.push_back({"rem margin", {text("p", "font-size: 10px; margin-top: 2rem")}, Edge::Top, 32.0f});
    cases.push_back({"percent font size", {text("p", "font-size: 50%; margin-top: 1em")}, Edge::Top, 8.0f});
    cases.push_back({"bordered", {text("p", "margin-top: 1em; border-top: 1px solid red")}, Edge::Top, 16.0f});
    cases.push_back({"floated", {text("p", "margin-top: 1em; float: left")}, Edge::Top, std::nullopt});
    cases.push_back({"absolute", {text("p", "margin-top: 4px; position: absolute")}, Edge::Top, std::nullopt});
    cases.push_back({"span first", {text("span", ""), text("p", "margin-top: 9px")}, Edge::Top, 0.0f});
    cases.push_back({"percent", {text("p", "margin-top: 10%")}, Edge::Top, std::nullopt});
    cases.push_back({"negative", {text("p", "margin-top: -4px")}, Edge::Top, std::nullopt});
    // An empty div without a height has nothing between its own top and bottom margins, so no
    // value is given; a min-height in the next case separates them and the 5px count.
    cases.push_back({"empty div", {frame("div", "margin-top: 5px")}, Edge::Top, std::nullopt});
    cases.push_back({"sized empty div", {frame("div", "margin-top: 5px; min-height: 10px")}, Edge::Top, 5.0f});
    // Nothing separates the div's top from its child's, so the two margins collapse and the larger
    // one counts: 20 of 5 and 20. Padding or a flex display, in the next two cases, keeps the
    // child's margin inside and leaves the div's own.
    cases.push_back({"through a div", {frame("div", "margin-top: 5px", [] {
                                           std::vector<ParsedNode> c;
                                           c.push_back(text("p", "margin-top: 20px"));
                                           return c;
                                       }())},
                     Edge::Top, 20.0f});
    cases.push_back({"padded div", {frame("div", "margin-top: 5px; padding-top: 1px", [] {
                                        std::vector<ParsedNode> c;
                                        c.push_back(text("p", "margin-top: 20px"));
                                        return c;
                                    }())},
                     Edge::Top, 5.0f});
    cases.push_back({"flex div", {frame("div", "display: flex; margin-top: 3px", [] {
                                      std::vector<ParsedNode> c;
                                      c.push_back(text("p", "margin-top: 20px"));
                                      return c;
                                  }())},
                     Edge::Top, 3.0f});
    // At the bottom edge the last sibling counts, so the first one's 7px play no part. In the next
    // case the fixed height keeps the child's 20px inside, and the div's own 2px remain.
    cases.push_back({"last at the bottom", {text("p", "margin-top: 7px"), text("p", "margin-bottom: 8px")},
                     Edge::Bottom, 8.0f});
    cases.push_back({"bottom with a height", {frame("div", "margin-bottom: 2px; height: 5px", [] {
                                                  std::vector<ParsedNode> c;
                                                  c.push_back(text("p", "margin-bottom: 20px"));
                                                  return c;
                                              }())},
                     Edge::Bottom, 2.0f});
    for (const Case& c : cases) {
        EXPECT_EQ(collapsing_margin(c.siblings, c.edge, 16, 16), c.margin) << c.name;
    }
}

TEST(ImportAdjust, StripPreflightTree) {
    std::vector<ParsedNode> children;
    // One side of this margin is not zero, so the whole margin stays, while the zero padding goes.
    // The content-box stays because it differs from the border-box a reset sheet sets.
    children.push_back(frame("div", "margin: 0 0 8px 0; padding: 0; box-sizing: content-box"));
    // The zero border widths stay here because a color was set beside them, and in the next child
    // because the style is dashed; neither is the plain solid border of a reset.
    children.push_back(frame("div", "border-width: 0; border-style: solid; border-color: red"));
    children.push_back(frame("div", "border-width: 0; border-style: dashed; margin: 0%"));
    ParsedNode root = frame("div", "margin: 0; padding: 0; box-sizing: border-box; border-width: 0; border-style: solid",
                            std::move(children));
    // Works on the tree in place and goes down into the children. The root holds nothing but reset
    // values, so its style ends up empty.
    strip_preflight_tree(root);
    EXPECT_EQ(root.style.to_css(), "");
    const auto& kids = std::get<ParsedContent::Children>(root.content.payload).nodes;
    EXPECT_EQ(kids[0].style.to_css(), "box-sizing: content-box; margin: 0px 0px 8px");
    EXPECT_EQ(kids[1].style.get("border-top-width"), "0px");
    EXPECT_EQ(kids[2].style.get("border-top-style"), "dashed");
    EXPECT_EQ(kids[2].style.get("margin-top"), std::nullopt);
}
