/*
 * Checks vector nodes: svg nodes on a document whose path can be read, edited and written back
 * without visible jumps. Creating a node stores the path relative to its own bounds and returns
 * the canvas position at which the caller must attach it. Editing goes through box coordinates:
 * path_in_box maps the stored path into the node's box, and set_path_in_box rewrites markup,
 * viewBox and size and moves the node so that untouched anchors stay in place. Padding for the
 * stroke and arrowheads surrounds the path and does not scale with it, so changes to either have
 * to shift the node as well.
 */
#include "design-core/vector/vector_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design-core/css/value.h"

namespace design_core {
namespace {

namespace vn = vector_node;

std::optional<std::string> style_value(const Style& style, std::string_view name) {
    return style.get(name);
}

void set_style_value(Style& style, std::string_view name, std::string_view value) {
    (void)style.set(name, value);
}

// An anchor without handles, so a segment between two of them is straight.
Anchor corner(float x, float y) {
    return Anchor{std::nullopt, std::nullopt, Point{x, y}};
}

VectorPath line(Point a, Point b) {
    return VectorPath{{corner(a.x, a.y), corner(b.x, b.y)}, false};
}

// The id must exist. The fallback text cannot be mistaken for markup, so a wrong content kind
// shows up in the failure message.
std::string markup_of(const Document& doc, NodeId id) {
    const auto* svg = std::get_if<Content::Svg>(&doc.get(id)->content.payload);
    return svg ? svg->markup : "<not svg>";
}

// Keeps a missing attribute apart from an empty one; data-vector, for example, is present with an
// empty value.
std::string attr_of(const Document& doc, NodeId id, std::string_view name) {
    auto v = doc.get(id)->attr(name);
    return v ? std::string(*v) : "<absent>";
}

// A vector node created on the canvas and attached as a root where `create` says.
NodeId add_vector(Document& doc, const VectorPath& path, std::string_view stroke = "#ff0000",
                  float width = 2) {
    // create does not place the node in the tree. Its top left corner lies outside the path by the
    // padding, so attaching at any position other than the returned one would shift the drawing.
    auto [id, at] = vn::create(doc, path, stroke, std::nullopt, width);
    doc.attach(id, std::nullopt, std::nullopt, at);
    return id;
}

// Where each anchor of the node's path lies on the canvas, for a root at its own viewBox size.
std::vector<Point> canvas_anchors(const Document& doc, NodeId id) {
    // Asking for the box at the viewBox's own size makes the scale 1, so adding the root position
    // to each anchor gives canvas coordinates. The viewBox must hold four numbers and the path
    // must be readable.
    auto vb = attr_of(doc, id, "viewBox");
    auto parts = split_ws(vb);
    float w = parse_decimal(parts[2]).value();
    float h = parse_decimal(parts[3]).value();
    auto path = vn::path_in_box(doc, id, w, h);
    Point at = doc.root_position(id);
    std::vector<Point> out;
    for (const Anchor& a : path.value().points) out.push_back(Point{at.x + a.point.x, at.y + a.point.y});
    return out;
}

TEST(VectorNode, CreateLine) {
    Document doc;
    auto [id, at] = vn::create(doc, line({10, 20}, {110, 20}), "#ff0000", std::nullopt, 2);
    const Node* node = doc.get(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->tag, "svg");
    EXPECT_EQ(node->name, std::optional<std::string>("Line"));
    // A stroke of width 2 needs padding 1 on each side, so the corner is (10 - 1, 20 - 1) and the
    // box is 100 + 2 by 0 + 2. The markup starts at 0 0 because the position is held by the node
    // and not by the path.
    EXPECT_EQ(at, (Point{9, 19}));
    EXPECT_EQ(markup_of(doc, id), "<path d=\"M0 0 L100 0\"/>");
    Attributes want = {{"data-vector", ""},
                       {"fill", "none"},
                       {"stroke", "#ff0000"},
                       {"stroke-width", "2"},
                       {"stroke-linecap", "round"},
                       {"stroke-linejoin", "round"},
                       {"preserveAspectRatio", "none"},
                       {"viewBox", "-1 -1 102 2"}};
    // Attributes are compared as a list, so their order matters, with viewBox last.
    EXPECT_EQ(node->attributes, want);
    EXPECT_TRUE(vn::is_vector(doc, id));
    EXPECT_FLOAT_EQ(vn::padding(doc, id), 1);
    EXPECT_EQ(style_value(node->style, "width"), std::optional<std::string>("102px"));
    EXPECT_EQ(style_value(node->style, "height"), std::optional<std::string>("2px"));
    EXPECT_EQ(vn::box_size(*node, "width"), std::optional<float>(102));
}

TEST(VectorNode, LayerNames) {
    Document doc;
    struct Case {
        VectorPath path;
        const char* name;
    };
    // Only an open path of two anchors without handles is called "Line". Closing it, bending it
    // with a handle, or having any other number of anchors makes it a "Vector".
    const Case cases[] = {
        {line({0, 0}, {5, 5}), "Line"},
        {VectorPath{{corner(0, 0), corner(10, 0), corner(0, 10)}, true}, "Vector"},
        {VectorPath{{corner(0, 0), corner(10, 0)}, true}, "Vector"},
        {VectorPath{{Anchor{std::nullopt, Point{3, 3}, Point{0, 0}}, corner(10, 0)}, false}, "Vector"},
        {VectorPath{{corner(0, 0), corner(1, 0), corner(2, 0)}, false}, "Vector"},
        {VectorPath{}, "Vector"},
    };
    for (const auto& c : cases) {
        auto [id, at] = vn::create(doc, c.path, "#000", "#fff", 1);
        EXPECT_EQ(doc.get(id)->name, std::optional<std::string>(c.name)) << c.path.to_d({0, 0});
        EXPECT_EQ(attr_of(doc, id, "fill"), "#fff");
    }
    // An empty path has empty bounds: only the padding is left.
    auto [id, at] = vn::create(doc, VectorPath{}, "#000", std::nullopt, 1);
    // Width 1 gives padding 0.5, so the box around nothing runs from -0.5 to 0.5 on both axes.
    EXPECT_EQ(at, (Point{-0.5f, -0.5f}));
    EXPECT_EQ(attr_of(doc, id, "viewBox"), "-0.5 -0.5 1 1");
    EXPECT_EQ(markup_of(doc, id), "<path d=\"\"/>");
}

TEST(VectorNode, DashAndArrowMarkup) {
    struct Case {
        const char* stroke;
        float width;
        Attributes extra;
        const char* view_box;
        const char* markup;
    };
    // An arrowhead raises the padding to 1.5 times the stroke width: 3 for width 2, which gives
    // the viewBox -3 -3 106 6. Markers repeat the stroke as their fill, with "none" replaced by
    // #000000 and special characters escaped. Unknown values such as "wavy" or "Arrow" with a
    // capital add nothing to the markup.
    const Case cases[] = {
        {"#ff0000",
         2,
         {{"data-end", "arrow"}},
         "-3 -3 106 6",
         "<path d=\"M0 0 L100 0\" marker-end=\"url(#arrow-n1-end)\"/><defs><marker id=\"arrow-n1-end\" "
         "viewBox=\"0 0 10 10\" refX=\"7\" refY=\"5\" markerWidth=\"3\" markerHeight=\"3\" "
         "orient=\"auto\"><path "
         "d=\"M0 0 L10 5 L0 10 Z\" fill=\"#ff0000\" stroke=\"none\"/></marker></defs>"},
        {"none",
         2,
         {{"data-start", "arrow"}, {"data-end", "arrow"}},
         "-3 -3 106 6",
         "<path d=\"M0 0 L100 0\" marker-start=\"url(#arrow-n1-start)\" "
         "marker-end=\"url(#arrow-n1-end)\"/><defs>"
         "<marker id=\"arrow-n1-start\" viewBox=\"0 0 10 10\" refX=\"7\" refY=\"5\" markerWidth=\"3\" "
         "markerHeight=\"3\" orient=\"auto-start-reverse\"><path d=\"M0 0 L10 5 L0 10 Z\" fill=\"#000000\" "
         "stroke=\"none\"/></marker><marker id=\"arrow-n1-end\" viewBox=\"0 0 10 10\" refX=\"7\" refY=\"5\" "
         "markerWidth=\"3\" markerHeight=\"3\" orient=\"auto\"><path d=\"M0 0 L10 5 L0 10 Z\" "
         "fill=\"#000000\" "
         "stroke=\"none\"/></marker></defs>"},
        {"a\"b<&\xC2\xA0",
         1,
         {{"data-start", "arrow"}},
         "-1.5 -1.5 103 3",
         "<path d=\"M0 0 L100 0\" marker-start=\"url(#arrow-n1-start)\"/><defs><marker id=\"arrow-n1-start\" "
         "viewBox=\"0 0 10 10\" refX=\"7\" refY=\"5\" markerWidth=\"3\" markerHeight=\"3\" "
         "orient=\"auto-start-reverse\"><path d=\"M0 0 L10 5 L0 10 Z\" fill=\"a&quot;b&lt;&amp;&nbsp;\" "
         "stroke=\"none\"/></marker></defs>"},
        {"#000",
         3,
         {{"data-dash", "dotted"}},
         "-1.5 -1.5 103 3",
         "<path d=\"M0 0 L100 0\" stroke-dasharray=\"0 6\"/>"},
        {"#000",
         2,
         {{"data-dash", "dashed"}},
         "-1 -1 102 2",
         "<path d=\"M0 0 L100 0\" stroke-dasharray=\"8 6\"/>"},
        {"#000",
         2,
         {{"data-dash", "wavy"}, {"data-end", "Arrow"}},
         "-1 -1 102 2",
         "<path d=\"M0 0 L100 0\"/>"},
    };
    for (const auto& c : cases) {
        Document doc;
        NodeId id = add_vector(doc, line({10, 20}, {110, 20}), c.stroke, c.width);
        // Marker ids contain the node id, as in arrow-n1-end. A fresh document for each case keeps
        // that id at 1, on which the expected markup depends.
        ASSERT_EQ(id.value, 1u);
        for (const auto& [name, value] : c.extra) vn::set_attr(doc, id, name, value);
        // set_attr changes only the attribute, so the markup has to be written again. The padding
        // is read after the attributes are set because an arrowhead enlarges it. The path is given
        // in canvas coordinates with its bounds, and comes out starting at 0 0.
        vn::write_path(doc, id, line({10, 20}, {110, 20}), Rect{10, 20, 100, 0}, vn::padding(doc, id));
        EXPECT_EQ(attr_of(doc, id, "viewBox"), c.view_box) << c.stroke;
        EXPECT_EQ(markup_of(doc, id), c.markup) << c.stroke;
        // write_path leaves viewBox as the last attribute even after others have been set.
        EXPECT_EQ(doc.get(id)->attributes.back().first, "viewBox");
    }
}

TEST(VectorNode, StrokeWidthAndPadding) {
    struct Case {
        std::optional<const char*> width;
        bool arrow;
        float padding;
    };
    // Padding is half the stroke width, or 1.5 times the width with an arrowhead. Spaces and any
    // repeated "px" are stripped, so "4pxpx" counts as 4. An absent or unreadable width, "nan"
    // included, counts as 1, which gives 0.5, or 1.5 with an arrowhead.
    const Case cases[] = {
        {"2", false, 1},      {" 3px ", false, 1.5f},      {"4pxpx", false, 2},
        {"abc", false, 0.5f}, {std::nullopt, false, 0.5f}, {"nan", false, 0.5f},
        {"2", true, 3},       {std::nullopt, true, 1.5f},
    };
    for (const auto& c : cases) {
        Document doc;
        NodeId id = add_vector(doc, line({0, 0}, {10, 0}));
        // Passing no value removes the attribute, which is how the absent case is made.
        vn::set_attr(doc, id, "stroke-width",
                     c.width ? std::optional<std::string_view>(*c.width) : std::nullopt);
        if (c.arrow) vn::set_attr(doc, id, "data-start", "arrow");
        EXPECT_FLOAT_EQ(vn::padding(doc, id), c.padding) << c.width.value_or("<absent>");
    }
}

TEST(VectorNode, PathInBoxReadsOnlyWellFormedNodes) {
    Document doc;
    NodeId id = add_vector(doc, line({10, 20}, {110, 20}));
    auto path = vn::path_in_box(doc, id, 102, 2);
    ASSERT_TRUE(path.has_value());
    // The path is stored from 0 0, and the padding of 1 moves it to (1, 1) in the box.
    EXPECT_EQ(*path, line({1, 1}, {101, 1}));

    struct Case {
        const char* view_box;
        const char* markup;
        bool reads;
    };
    // The viewBox may use commas or spaces but must leave exactly four numbers once unreadable
    // pieces are dropped. The path needs a properly quoted d attribute, found even behind another
    // attribute, and the relative commands and the arc tried here are refused.
    const Case cases[] = {
        {"-1 -1 102 2", "<path d=\"M0 0 L100 0\"/>", true},
        {"-1,-1,102,2", "<path d=\"M0 0 L100 0\"/>", true},
        {"-1, -1 ,102  2", "<path d=\"M0 0 L100 0\"/>", true},
        {"-1 -1 102", "<path d=\"M0 0 L100 0\"/>", false},
        {"-1 -1 102 2 5", "<path d=\"M0 0 L100 0\"/>", false},
        {"-1 x -1 102 2", "<path d=\"M0 0 L100 0\"/>", true},  // unreadable pieces are dropped
        {"", "<path d=\"M0 0 L100 0\"/>", false},
        {"-1 -1 102 2", "<path/>", false},
        {"-1 -1 102 2", "<path d=\"M0 0 L100 0/>", false},
        {"-1 -1 102 2", "<path d=\"m0 0 l100 0\"/>", false},
        {"-1 -1 102 2", "<path d=\"M0 0 A1 1 0 0 0 5 5\"/>", false},
        {"-1 -1 102 2", "<path data-x=\"1\" d=\"M0 0 L1 1\"/>", true},
        {"-1 -1 102 2", "", false},
    };
    for (const auto& c : cases) {
        doc.node_mut(id)->content = Content::svg(c.markup);
        vn::set_attr(doc, id, "viewBox", c.view_box);
        EXPECT_EQ(vn::path_in_box(doc, id, 102, 2).has_value(), c.reads) << c.view_box << " | " << c.markup;
    }

    // Not a vector: another content kind, no mark, a missing node.
    doc.node_mut(id)->content = Content::text("M0 0");
    EXPECT_FALSE(vn::path_in_box(doc, id, 102, 2).has_value());
    // This svg has a readable path and viewBox but lacks the data-vector attribute, and that mark
    // alone decides whether it counts as a vector.
    NodeId plain = doc.create("svg", Style{}, Content::svg("<path d=\"M0 0 L1 1\"/>"));
    doc.node_mut(plain)->attributes = {{"viewBox", "0 0 1 1"}};
    EXPECT_FALSE(vn::is_vector(doc, plain));
    EXPECT_FALSE(vn::path_in_box(doc, plain, 1, 1).has_value());
    EXPECT_FALSE(vn::is_vector(doc, NodeId{999}));
    EXPECT_FALSE(vn::path_in_box(doc, NodeId{999}, 1, 1).has_value());
}

TEST(VectorNode, PathInBoxStretchesWithTheBoxButNotThePadding) {
    Document doc;
    // Box coordinates put the padding (1) around a path that scales with the inner box.
    NodeId id = add_vector(doc, VectorPath{{corner(0, 0), corner(100, 50)}, false});
    // Without the padding the box is 200 by 24, so the 100 by 50 path scales by 2 across and 0.48
    // down. Its far corner lands on (200, 24), plus 1 on each axis.
    auto path = vn::path_in_box(doc, id, 202, 26);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, line({1, 1}, {201, 25}));

    // A vertical line has no inner width: horizontally the path does not scale.
    NodeId vertical = add_vector(doc, line({0, 0}, {0, 100}));
    EXPECT_EQ(attr_of(doc, vertical, "viewBox"), "-1 -1 2 102");
    auto v = vn::path_in_box(doc, vertical, 50, 204);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, line({1, 1}, {1, 203}));

    // Handles map with their anchors.
    VectorPath curve{{Anchor{std::nullopt, Point{0, -40}, Point{0, 0}},
                      Anchor{Point{100, -40}, std::nullopt, Point{100, 0}}},
                     false};
    NodeId c = add_vector(doc, curve, "#000", 2);
    auto back = vn::path_in_box(doc, c, 102, 2 + 30);
    ASSERT_TRUE(back.has_value());
    ASSERT_TRUE(back->points[0].out_handle.has_value());
    EXPECT_EQ(back->points[0].point, (Point{1, 31}));  // the curve's samples reach up to y = -30
    EXPECT_EQ(*back->points[0].out_handle, (Point{1, -9}));
}

TEST(VectorNode, UnchangedRewriteDoesNotMove) {
    Document doc;
    NodeId id = add_vector(doc, line({10, 20}, {110, 20}));
    Point at = doc.root_position(id);
    std::string markup = markup_of(doc, id);
    Attributes attrs = doc.get(id)->attributes;
    auto path = vn::path_in_box(doc, id, 102, 2);
    ASSERT_TRUE(path.has_value());
    // Writing back what was just read must be a no-op, or the node would creep a little with each
    // edit. The offset is present but zero, and even the attribute order stays the same.
    auto offset = vn::set_path_in_box(doc, id, *path);
    EXPECT_EQ(offset, std::optional<Point>(Point{0, 0}));
    EXPECT_EQ(doc.root_position(id), at);
    EXPECT_EQ(markup_of(doc, id), markup);
    EXPECT_EQ(doc.get(id)->attributes, attrs);
}

TEST(VectorNode, EditingAnAnchorKeepsTheRestInPlace) {
    Document doc;
    VectorPath tri{{corner(10, 10), corner(60, 10), corner(35, 50)}, true};
    NodeId id = add_vector(doc, tri);
    // Taken before the edit, since the stored path and the node position both change with it.
    auto before = canvas_anchors(doc, id);

    auto path = vn::path_in_box(doc, id, 52, 42);
    ASSERT_TRUE(path.has_value());
    path->points[0].point.x -= 5;  // drag the first anchor 5 px left, past the old left edge
    path->points[2].point.y += 7;  // and the third 7 px down, past the old bottom
    auto offset = vn::set_path_in_box(doc, id, *path);
    // In box coordinates the leftmost anchor is now at -4, and less the padding of 1 the new
    // corner is at -5; the top is unchanged. The node moves from (9, 9) to (4, 9), and the box
    // grows to 55 + 2 by 47 + 2.
    EXPECT_EQ(offset, std::optional<Point>(Point{-5, 0}));
    EXPECT_EQ(doc.root_position(id), (Point{4, 9}));
    EXPECT_EQ(attr_of(doc, id, "viewBox"), "-1 -1 57 49");

    auto after = canvas_anchors(doc, id);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], (Point{before[0].x - 5, before[0].y}));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], (Point{before[2].x, before[2].y + 7}));

    // Editing through split and smooth-point toggling keeps the rest in place too.
    auto p2 = vn::path_in_box(doc, id, 57, 49);
    ASSERT_TRUE(p2.has_value());
    // The new anchor splits the first segment and gets index 1, and toggle_smooth then acts on it
    // alone. The old anchors are now at 0, 2 and 3, which is why index 1 is not compared below.
    p2->insert_point(0, 0.5f);
    p2->toggle_smooth(1);
    vn::set_path_in_box(doc, id, *p2);
    auto again = canvas_anchors(doc, id);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0], after[0]);
    EXPECT_EQ(again[2], after[1]);
    EXPECT_EQ(again[3], after[2]);
}

TEST(VectorNode, OnlyRootsOfTheCurrentPageMove) {
    Document doc;
    NodeId id = add_vector(doc, line({10, 20}, {110, 20}));
    std::size_t other = doc.add_page("Other", std::nullopt);
    NodeId ids[] = {id};
    // The node now lies on a page that is not the current one.
    ASSERT_TRUE(doc.move_to_page(ids, other));
    Point at = doc.root_position(id);
    auto offset = vn::set_path_in_box(doc, id, line({0, 0}, {50, 0}));
    // The path starts at 0 in the box, so its padded corner is at -1 on both axes. The offset is
    // still reported and the markup rewritten, but the position on the other page stays as it was.
    EXPECT_EQ(offset, std::optional<Point>(Point{-1, -1}));
    EXPECT_EQ(doc.root_position(id), at);
    EXPECT_EQ(markup_of(doc, id), "<path d=\"M0 0 L50 0\"/>");

    // Nothing for non-vectors and empty paths.
    NodeId frame = doc.create("div", Style{}, Content::children());
    // A frame, an empty path and a missing node all give no offset, so a caller can tell a refusal
    // from a zero move.
    EXPECT_FALSE(vn::set_path_in_box(doc, frame, line({0, 0}, {1, 1})).has_value());
    EXPECT_FALSE(vn::set_path_in_box(doc, id, VectorPath{}).has_value());
    EXPECT_FALSE(vn::set_path_in_box(doc, NodeId{999}, line({0, 0}, {1, 1})).has_value());
}

TEST(VectorNode, SetAttrRecordsRealChangesOnly) {
    Document doc;
    NodeId id = add_vector(doc, line({0, 0}, {10, 0}));
    // The document version shows whether a change was recorded. Setting the same value, removing
    // an absent attribute and naming a missing node must all leave it alone.
    std::uint64_t v = doc.version();
    vn::set_attr(doc, id, "stroke", "#ff0000");       // already so
    vn::set_attr(doc, id, "data-end", std::nullopt);  // already absent
    vn::set_attr(doc, NodeId{999}, "stroke", "red");
    EXPECT_EQ(doc.version(), v);

    vn::set_attr(doc, id, "fill", "blue");
    EXPECT_GT(doc.version(), v);
    // A changed attribute moves to the end of the list; fill was second after create.
    EXPECT_EQ(doc.get(id)->attributes.back(), (std::pair<std::string, std::string>{"fill", "blue"}));
    // Adds a second fill by hand to show that removal clears every duplicate and not just the
    // first match.
    doc.node_mut(id)->attributes.emplace_back("fill", "green");
    vn::set_attr(doc, id, "fill", std::nullopt);
    EXPECT_FALSE(doc.get(id)->attr("fill").has_value());
}

TEST(VectorNode, SetPaint) {
    Document doc;
    NodeId id = add_vector(doc, line({0, 0}, {10, 0}));
    // A blank paint is stored as "none" and other values are trimmed, so " #00f " and "#00f" count
    // as the same and the second call records nothing.
    vn::set_paint(doc, id, "fill", "   ");
    EXPECT_EQ(attr_of(doc, id, "fill"), "none");
    vn::set_paint(doc, id, "stroke", " #00f ");
    EXPECT_EQ(attr_of(doc, id, "stroke"), "#00f");
    std::uint64_t v = doc.version();
    vn::set_paint(doc, id, "stroke", "#00f");
    EXPECT_EQ(doc.version(), v);

    // Only vector nodes take paint.
    NodeId frame = doc.create("div", Style{}, Content::children());
    vn::set_paint(doc, frame, "fill", "red");
    EXPECT_FALSE(doc.get(frame)->attr("fill").has_value());
}

// ---- Through the node's CSS size ----

TEST(VectorNodeSized, RestyleKeepsArrowheadsInPlace) {
    Document doc;
    NodeId id = add_vector(doc, line({10, 20}, {110, 20}));
    auto before = canvas_anchors(doc, id);
    vn::restyle(doc, id, "data-end", "arrow");
    // The arrowhead raises the padding from 1 to 3, so the box grows by 2 on each side. The node
    // moves from (9, 19) to (7, 17) to make up for it, and the anchors stay where they were on the
    // canvas.
    EXPECT_EQ(attr_of(doc, id, "viewBox"), "-3 -3 106 6");
    EXPECT_EQ(style_value(doc.get(id)->style, "width"), std::optional<std::string>("106px"));
    EXPECT_EQ(doc.root_position(id), (Point{7, 17}));
    EXPECT_EQ(canvas_anchors(doc, id), before);
    EXPECT_NE(markup_of(doc, id).find("orient=\"auto\""), std::string::npos);

    // The arrowhead repeats the stroke colour: a stroke change regenerates the markers.
    vn::set_paint(doc, id, "stroke", "#123456");
    EXPECT_NE(markup_of(doc, id).find("fill=\"#123456\""), std::string::npos);
    vn::restyle(doc, id, "stroke-width", "4");
    // With the arrowhead in place the padding is 1.5 * 4 = 6, hence 100 + 12 by 0 + 12.
    EXPECT_EQ(attr_of(doc, id, "viewBox"), "-6 -6 112 12");
    EXPECT_EQ(canvas_anchors(doc, id), before);
    vn::restyle(doc, id, "data-end", std::nullopt);
    EXPECT_EQ(markup_of(doc, id), "<path d=\"M0 0 L100 0\"/>");
    EXPECT_EQ(canvas_anchors(doc, id), before);
}

TEST(VectorNodeSized, BakeSizeAfterResize) {
    Document doc;
    NodeId id = add_vector(doc, VectorPath{{corner(0, 0), corner(100, 50)}, false});
    set_style_value(doc.node_mut(id)->style, "width", "202px");
    set_style_value(doc.node_mut(id)->style, "height", "26px");
    vn::bake_size(doc, id);
    // Baking writes the stretch into the path itself: 202 by 26 less the padding leaves 200 by 24.
    // The viewBox then equals the CSS size, so the path is drawn at scale 1 again.
    EXPECT_EQ(markup_of(doc, id), "<path d=\"M0 0 L200 24\"/>");
    EXPECT_EQ(attr_of(doc, id, "viewBox"), "-1 -1 202 26");

    // A size that is not px leaves the path alone, and restyle then only sets the attribute.
    set_style_value(doc.node_mut(id)->style, "width", "50%");
    vn::bake_size(doc, id);
    EXPECT_EQ(markup_of(doc, id), "<path d=\"M0 0 L200 24\"/>");
    // Without a px size the box is unknown and the path cannot be rewritten, so the markup gets no
    // stroke-dasharray although the attribute is set.
    vn::restyle(doc, id, "data-dash", "dashed");
    EXPECT_EQ(attr_of(doc, id, "data-dash"), "dashed");
    EXPECT_EQ(markup_of(doc, id), "<path d=\"M0 0 L200 24\"/>");
}

TEST(VectorNodeSized, MovesInsideAFrameThroughPxInsets) {
    Document doc;
    NodeId frame = doc.create("div", Style{}, Content::children());
    doc.attach(frame, std::nullopt, std::nullopt, Point{});
    auto [id, at] = vn::create(doc, line({10, 20}, {110, 20}), "#000", std::nullopt, 2);
    doc.attach(id, frame, std::nullopt, Point{});
    // Inside a frame the node is placed by its left and top styles, and only an inset in px can
    // take the offset.
    set_style_value(doc.node_mut(id)->style, "left", "9.333px");
    set_style_value(doc.node_mut(id)->style, "top", "50%");
    auto path = vn::path_in_box(doc, id, 102, 2);
    path->points[0].point.x -= 5;
    EXPECT_EQ(vn::set_path_in_box(doc, id, *path), std::optional<Point>(Point{-5, 0}));
    // 9.333 - 5 is 4.333, written with two decimals. The percentage in top is kept as it was.
    EXPECT_EQ(style_value(doc.get(id)->style, "left"), std::optional<std::string>("4.33px"));
    EXPECT_EQ(style_value(doc.get(id)->style, "top"), std::optional<std::string>("50%"));
}

}  // namespace
}  // namespace design_core
