// Table column sizing over platform trees of fixed-width cells, and list markers over the engine with the
// fixed-advance shaper (10 px a character; ascent 12).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "box-layout/root.h"
#include "design-core/layout/calc_view.h"
#include "design-core/layout/engine.h"
#include "design-core/layout/list_marker.h"
#include "design-core/layout/table.h"
#include "engine_fixtures.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::FixedShaper;
using design_core::testing::TableSizes;
namespace bl = box_layout;

namespace {

// A table of `columns` auto columns whose cells have min-content and max-content widths (a flex row of
// two fixed boxes that may wrap gives min = the wider box, max = their sum).
struct Table {
    bl::Tree tree;
    FixedShaper shaper;
    CalcMap calcs;
    TableSet tables;
    StandIns stand_ins;
    CalcView view{tree, calcs, tables, stand_ins, shaper};
    bl::NodeId table;

    explicit Table(std::size_t columns, float gap = 0) {
        bl::BoxStyle style;
        style.display = bl::Display::Grid;
        for (std::size_t i = 0; i < columns; ++i)
            style.grid_template_columns.push_back(bl::TemplateComponent::track(bl::TrackSizing::auto_()));
        style.gap.width = bl::LengthPercentage::length(gap);
        table = tree.new_leaf(style);
        tables.emplace(platform_key(table), bl::Dimension{});
    }
    // A cell at line `start` spanning `span` columns, `min` wide at its narrowest and `max` at its widest:
    // a wrapping flex row of max / min boxes `min` wide.
    void cell(std::int16_t start, float min, float max, std::int16_t span = 1) {
        bl::BoxStyle style;
        style.display = bl::Display::Flex;
        style.flex_wrap = bl::FlexWrap::Wrap;
        style.grid_column = {bl::GridLine::line(start), span > 1 ? bl::GridLine::span(span) : bl::GridLine::auto_()};
        bl::BoxStyle box;
        box.size.width = bl::Dimension::length(min);
        box.flex_shrink = 0;
        std::vector<bl::NodeId> kids;
        for (int i = 0, n = static_cast<int>(std::lround(max / min)); i < n; ++i) kids.push_back(tree.new_leaf(box));
        tree.add_child(table, tree.new_with_children(style, kids));
    }
    std::vector<float> size(std::optional<float> known, bl::AvailableSpace available = bl::AvailableSpace::max_content()) {
        bl::LayoutInput input;
        input.known_dimensions.width = known;
        input.available_space = {available, bl::AvailableSpace::max_content()};
        size_table_columns(view, table, input);
        std::vector<float> out;
        for (const bl::TemplateComponent& c : tree.style(table).grid_template_columns)
            out.push_back(c.single.min.fixed.value);
        return out;
    }
};

void expect_widths(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << i;
}

}  // namespace

TEST(TableColumns, SharesOfTheTargetWidth) {
    {
        Table t(2);
        t.cell(1, 100, 100);
        t.cell(2, 300, 300);
        expect_widths(t.size(600.0f), {150, 450});
    }
    {
        Table t(2);
        t.cell(1, 50, 100);
        t.cell(2, 50, 300);
        expect_widths(t.size(200.0f), {66.67f, 133.33f});
    }
    {
        Table t(3);
        expect_widths(t.size(300.0f), {100, 100, 100});
    }
    {
        // T = 500 − 20 of gaps = 480; Σmin 200 and Σmax 800 share 280 by their ranges (100 and 500).
        Table t(3, 10);
        t.cell(1, 100, 200);
        t.cell(2, 100, 600);
        expect_widths(t.size(std::nullopt, bl::AvailableSpace::definite(500)), {146.67f, 333.33f, 0});
    }
}

TEST(TableColumns, SpansAndStartLines) {
    Table t(3, 10);
    t.cell(1, 20, 20);
    t.cell(2, 50, 50);
    t.cell(3, 50, 50);
    t.cell(2, 210, 210, 2);  // (210 − 10 − 100) / 2 = 50 more for columns 2 and 3
    expect_widths(t.size(std::nullopt, bl::AvailableSpace::min_content()), {20, 100, 100});
    for (std::int16_t line : {0, -1}) {
        Table u(2);
        u.cell(line, 40, 40);
        u.cell(3, 500, 500);  // past the last column
        expect_widths(u.size(std::nullopt), {40, 0});
    }
}

// A spanning cell's minimum and maximum are shared out as a table's width is shared among its columns:
// up to the columns' maximums in proportion to their ranges, past them in proportion to the maximums;
// cells spanning fewer columns first. The widths are Chromium's for the same tables (to its 1/64 px).
TEST(TableColumns, SpanningCellsShareTheirWidthsAsATableDoes) {
    struct Case {
        float span_min, span_max;
        bl::AvailableSpace available;
        std::vector<float> want;
    };
    const Case cases[] = {
        {60, 60, bl::AvailableSpace::min_content(), {34.55f, 25.45f}},    // 30 over ranges 90 : 20
        {120, 120, bl::AvailableSpace::min_content(), {83.64f, 36.36f}},  // 90 over ranges 90 : 20
        {200, 200, bl::AvailableSpace::min_content(), {142.86f, 57.14f}}, // 60 past the maximums, 100 : 40
        {300, 300, bl::AvailableSpace::max_content(), {214.29f, 85.71f}},
        {20, 20, bl::AvailableSpace::min_content(), {10, 20}},            // within the minimums
    };
    for (const Case& c : cases) {
        Table t(2);
        t.cell(1, 10, 100);
        t.cell(2, 20, 40);
        t.cell(1, c.span_min, c.span_max, 2);
        expect_widths(t.size(std::nullopt, c.available), c.want);
    }
    // The cell over two columns raises them first; the one over three then shares 100 px by 37.5 : 112.5 : 50.
    Table t(3);
    t.cell(1, 10, 10);
    t.cell(2, 10, 30);
    t.cell(3, 10, 50);
    t.cell(1, 300, 300, 3);
    t.cell(1, 150, 150, 2);
    expect_widths(t.size(std::nullopt), {56.25f, 168.75f, 75});
}

TEST(TableColumns, SecondLayoutWritesNothing) {
    Table t(2);
    t.cell(1, 30, 60);
    t.cell(2, 40, 40);
    t.size(std::nullopt);
    bl::LayoutInput input;
    box_layout::compute_root_layout(t.view, t.table, {bl::AvailableSpace::max_content(), bl::AvailableSpace::max_content()});
    ASSERT_FALSE(t.tree.cache_is_empty(t.table));
    t.size(std::nullopt);
    EXPECT_FALSE(t.tree.cache_is_empty(t.table));
}

TEST(TableColumns, HugeRepeatCountsLayOutAsAPlainGrid) {
    Table t(0);
    bl::BoxStyle style = t.tree.style(t.table);
    style.grid_template_columns = {bl::TemplateComponent::repetition(
        bl::RepeatCount{bl::RepeatCount::Kind::Count, 100000000}, {bl::TrackSizing::auto_()})};
    t.tree.set_style(t.table, style);
    t.cell(1, 10, 10);
    const auto started = std::chrono::steady_clock::now();
    t.size(300.0f);
    EXPECT_EQ(t.tree.style(t.table).grid_template_columns, style.grid_template_columns);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));  // one track per repeat would take minutes
}

// A cell of a collapsed table (a grid item declaring `border-collapse: collapse`) lays out with half of
// each border, its neighbours abutting it, so that each border is centred on the grid line it shares
// (CSS 2.2 §17.6.2); the painted border keeps its whole width. A box that is no grid item keeps its
// borders whatever it declares.
TEST(TableColumns, CollapsedCellsLayOutWithHalfTheirBorders) {
    struct Case {
        const char* cell;
        float width, second_x, height;  // "ab": 20 px, 16 px tall
        float layout_border, painted_border;
    } cases[] = {
        {"border: 1px solid; padding: 0 4px", 30, 30.5f, 18, 1, 1},
        {"border: 1px solid; padding: 0 4px; border-collapse: collapse", 29, 29.5f, 17, 0.5f, 1},
        {"border: 2px solid; padding: 0 4px; border-collapse: collapse", 30, 30.5f, 18, 1, 2},
        {"border-left: 3px solid; border-collapse: collapse", 21.5f, 22, 16, 1.5f, 3},
    };
    for (const Case& c : cases) {
        Document doc;
        FixedShaper shaper;
        TableSizes sizes;
        LayoutEngine engine{"system-ui, sans-serif"};
        const NodeId root = add_root(doc, "width: 300px");
        const NodeId table = add_node(doc, root, "table",
                                      "display: grid; grid-template-columns: repeat(2, auto); width: fit-content; "
                                      "padding: 0.5px");
        std::vector<NodeId> cells;
        for (int k = 0; k < 2; ++k) {
            const std::string placed = std::string("grid-column: ") + (k ? "2" : "1") + " / span 1; " + c.cell;
            cells.push_back(add_node(doc, table, "td", placed, Content::text("ab")));
        }
        engine.update(doc, shaper, sizes);
        const LayoutBox& first = *engine.get(cells[0]);
        const LayoutBox& second = *engine.get(cells[1]);
        EXPECT_FLOAT_EQ(first.rect.x, 0.5f) << c.cell;
        EXPECT_FLOAT_EQ(first.rect.w, c.width) << c.cell;
        EXPECT_FLOAT_EQ(first.rect.h, c.height) << c.cell;
        EXPECT_FLOAT_EQ(second.rect.x, c.second_x) << c.cell;
        EXPECT_FLOAT_EQ(first.border[3], c.layout_border) << c.cell;
        EXPECT_FLOAT_EQ(engine.computed(cells[0])->paint.border_widths[3], c.painted_border) << c.cell;
    }
    // Outside a grid the declaration changes nothing.
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    LayoutEngine engine{"system-ui, sans-serif"};
    const NodeId root = add_root(doc, "width: 300px");
    const NodeId box = add_node(doc, root, "div", "width: 50px; height: 10px; border: 2px solid; border-collapse: collapse");
    engine.update(doc, shaper, sizes);
    EXPECT_FLOAT_EQ(engine.get(box)->border[0], 2);
    EXPECT_FALSE(engine.computed(box)->paint.centred_border);
}

// A declared width of a cell is the most its columns need, never less than its content; the cell fills
// its columns whatever it declares; columns of a declared width take no share of a table's spare width
// while columns of automatic width are there to take it. ("ab" is 20 px, "a" 10, "bb" 20.)
TEST(TableColumns, DeclaredCellWidthsAreTheirColumnsMaximums) {
    struct Case {
        const char* table;  // the table's own width
        const char* head;   // the style of a head cell over both columns; none when null
        const char* first;  // the style of the first body cell
        float table_w, head_w, first_w, second_w;
    } cases[] = {
        {"width: fit-content", "width: 100px", "", 100, 100, 33.33f, 66.67f},  // past the maximums, 10 : 20
        {"width: fit-content", "width: 10px", "", 30, 30, 10, 20},             // its content is wider
        {"width: 50px", "width: 100px", "", 50, 50, 16.67f, 33.33f},           // the table keeps its width
        {"width: fit-content", "width: 100px; box-sizing: content-box; padding: 0 5px", "", 110, 110, 36.67f, 73.33f},
        {"width: 200px", nullptr, "width: 40px", 200, 0, 40, 160},             // the automatic column takes the rest
        {"width: 20px", nullptr, "width: 40px", 30, 0, 10, 20},                // no less than the minimums
        {"width: 200px", nullptr, "width: 40px; box-sizing: content-box; padding: 0 5px", 200, 0, 50, 150},
        {"width: 200px", nullptr, "flex-basis: 40px", 200, 0, 66.67f, 133.33f},  // a flex basis is no width
    };
    for (const Case& c : cases) {
        Document doc;
        FixedShaper shaper;
        TableSizes sizes;
        LayoutEngine engine{"system-ui, sans-serif"};
        const NodeId root = add_root(doc, "width: 300px");
        const NodeId table = add_node(doc, root, "table",
                                      std::string("display: grid; grid-template-columns: repeat(2, auto); ") + c.table);
        const int body = c.head ? 2 : 1;
        NodeId head{};
        if (c.head)
            head = add_node(doc, table, "th", std::string("grid-row: 1 / span 1; grid-column: 1 / span 2; ") + c.head,
                            Content::text("ab"));
        const std::string row = "grid-row: " + std::to_string(body) + " / span 1; ";
        const NodeId first = add_node(doc, table, "td", row + "grid-column: 1 / span 1; " + c.first, Content::text("a"));
        const NodeId second = add_node(doc, table, "td", row + "grid-column: 2 / span 1", Content::text("bb"));
        engine.update(doc, shaper, sizes);
        const std::string what = std::string(c.table) + " | " + (c.head ? c.head : "") + " | " + c.first;
        EXPECT_NEAR(engine.get(table)->rect.w, c.table_w, 0.01) << what;
        if (c.head) {
            EXPECT_NEAR(engine.get(head)->rect.w, c.head_w, 0.01) << what;
            EXPECT_NEAR(engine.get(head)->rect.x, 0, 0.01) << what;
        }
        EXPECT_NEAR(engine.get(first)->rect.w, c.first_w, 0.01) << what;
        EXPECT_NEAR(engine.get(second)->rect.x, c.first_w, 0.01) << what;
        EXPECT_NEAR(engine.get(second)->rect.w, c.second_w, 0.01) << what;
        // The table laid out again without its cells' styles computed again keeps its columns.
        doc.node_mut(root)->style.set("width", "310px");
        engine.update(doc, shaper, sizes);
        EXPECT_NEAR(engine.get(first)->rect.w, c.first_w, 0.01) << what;
        EXPECT_NEAR(engine.get(second)->rect.w, c.second_w, 0.01) << what;
    }
}

TEST(ListMarkers, Texts) {
    struct Case {
        const char* type;
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {"decimal", 3, "3. "},
        {"decimal-leading-zero", 1, "01. "},
        {"decimal-leading-zero", 10, "10. "},
        {"decimal-leading-zero", -5, "-5. "},
        {"upper-roman", 4, "IV. "},
        {"upper-roman", 5000, "MMMCMXCIX. "},
        {"lower-roman", 1994, "mcmxciv. "},
        {"lower-roman", 0, "i. "},
        {"lower-alpha", 28, "ab. "},
        {"lower-alpha", 703, "aaa. "},
        {"upper-alpha", 0, "A. "},
        {"'\xE2\x86\x92 '", 1, "\xE2\x86\x92 "},
        {"\"x\"", 1, "x"},
        {"Decimal", 2, "\xE2\x80\xA2 "},
        {"circle", 2, "\xE2\x97\xA6 "},
        {"", 2, "\xE2\x80\xA2 "},
    };
    for (const Case& c : cases) EXPECT_EQ(marker_text(c.type, c.value), c.text) << c.type << " " << c.value;
    // Extreme values stay bounded.
    EXPECT_EQ(marker_text("lower-alpha", std::numeric_limits<std::int64_t>::max()).size(), 16u);
    EXPECT_EQ(marker_text("upper-roman", std::numeric_limits<std::int64_t>::min()), "I. ");
}

TEST(ListMarkers, AttributeIntegers) {
    EXPECT_EQ(attribute_integer(" +12 "), 12);
    EXPECT_EQ(attribute_integer("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(attribute_integer("9223372036854775808"), std::nullopt);
    EXPECT_EQ(attribute_integer("5x"), std::nullopt);
    EXPECT_EQ(attribute_integer("-"), std::nullopt);
    EXPECT_EQ(attribute_integer(""), std::nullopt);
}

namespace {

struct List {
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    LayoutEngine engine{"system-ui, sans-serif"};
    NodeId list;
    std::vector<NodeId> items;

    List(const char* list_style, Attributes attributes, std::vector<const char*> item_styles,
         std::vector<Attributes> item_attributes = {}) {
        const NodeId root = add_root(doc, "width: 300px; line-height: 20px; padding-left: 40px");
        list = add_node(doc, root, "ol", list_style);
        doc.node_mut(list)->attributes = std::move(attributes);
        for (std::size_t i = 0; i < item_styles.size(); ++i) {
            const NodeId item = add_node(doc, list, "li", item_styles[i], Content::text("item"));
            if (i < item_attributes.size()) doc.node_mut(item)->attributes = item_attributes[i];
            items.push_back(item);
        }
        engine.update(doc, shaper, sizes);
    }
    std::string text(std::size_t i) const {
        const LayoutBox* b = engine.get(items[i]);
        if (!b || !b->marker || !b->marker->text()) return "-";
        return *b->marker->text()->text;
    }
};

}  // namespace

TEST(ListMarkers, CountersOfLists) {
    {
        List l("list-style-type: decimal", {{"reversed", ""}}, {"", "", ""});
        EXPECT_EQ(l.text(0) + l.text(1) + l.text(2), "3. 2. 1. ");
    }
    {
        List l("list-style-type: decimal", {{"reversed", ""}, {"start", "10"}}, {"", "", ""});
        EXPECT_EQ(l.text(0) + l.text(1) + l.text(2), "10. 9. 8. ");
    }
    {
        List l("list-style-type: decimal", {}, {"", "", ""}, {{}, {{"value", "7"}}, {}});
        EXPECT_EQ(l.text(0) + l.text(1) + l.text(2), "1. 7. 8. ");
    }
    {
        List l("list-style-type: decimal", {{"start", "9223372036854775807"}}, {"", ""});
        EXPECT_EQ(l.text(1), "9223372036854775807. ");
    }
    {
        List l("list-style-type: decimal", {{"reversed", ""}, {"start", "-9223372036854775808"}}, {"", ""});
        EXPECT_EQ(l.text(1), "-9223372036854775808. ");
    }
    {
        List l("list-style-type: decimal", {}, {"display: flex", "", "display: block"});
        EXPECT_EQ(l.text(0) + l.text(1) + l.text(2), "-1. -");
    }
    {
        List l("list-style-type: decimal; list-style-position: inside", {}, {""});
        EXPECT_EQ(l.text(0), "-");
    }
    {
        List l("", {}, {""});
        EXPECT_FALSE(l.engine.get(l.items[0])->marker);
    }
}

TEST(ListMarkers, ListItemDisplayOnADiv) {
    Document doc;
    const NodeId root = add_root(doc, "width: 300px; list-style-type: lower-alpha");
    const NodeId a = add_node(doc, root, "div", "display: list-item", Content::text("a"));
    add_node(doc, root, "div", "", Content::text("not an item"));
    const NodeId b = add_node(doc, root, "div", "display: list-item", Content::text("b"));
    EXPECT_TRUE(is_list_item(*doc.get(a)));
    EXPECT_EQ(list_item_value(doc, b), 2);
}

TEST(ListMarkers, TextMarkerEndsAtTheBorderBoxAndBulletsInDevicePixels) {
    List decimal("list-style-type: decimal", {}, {""});
    const LayoutBox& box = *decimal.engine.get(decimal.items[0]);
    const TextBox& t = *box.marker->text();
    EXPECT_FLOAT_EQ(t.x + t.width, box.rect.x);
    EXPECT_FLOAT_EQ(t.width, 30);  // "1. " at 10 px a character
    EXPECT_FLOAT_EQ(t.y + t.layout->lines[0].baseline, *decimal.engine.first_baseline(decimal.doc, decimal.items[0]));

    List disc("list-style-type: disc", {}, {""});
    const LayoutBox& item = *disc.engine.get(disc.items[0]);
    ASSERT_TRUE(item.marker && item.marker->bullet());
    const ListMarker::Bullet& bullet = *item.marker->bullet();
    // The fixed shaper's ascent is 12 px: B = 24 device pixels, q 16, S 8, E 12.
    const float baseline = *disc.engine.first_baseline(disc.doc, disc.items[0]);
    EXPECT_FLOAT_EQ(bullet.rect.x, item.rect.x - 11.5f);
    EXPECT_FLOAT_EQ(bullet.rect.y, baseline - 6);
    EXPECT_FLOAT_EQ(bullet.rect.w, 4);
    EXPECT_EQ(bullet.shape, BulletShape::Disc);

    List quoted("list-style-type: '\xE2\x80\xA2 '", {}, {""});
    EXPECT_EQ(quoted.engine.get(quoted.items[0])->marker->bullet()->shape, BulletShape::Disc);
}

TEST(ListMarkers, FiveThousandItems) {
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    LayoutEngine engine{"system-ui, sans-serif"};
    const NodeId root = add_root(doc, "width: 300px");
    const NodeId list = add_node(doc, root, "ol", "list-style-type: decimal");
    std::vector<NodeId> items;
    for (int i = 0; i < 5000; ++i) items.push_back(add_node(doc, list, "li", "height: 2px"));
    engine.update(doc, shaper, sizes);
    EXPECT_EQ(*engine.get(items.back())->marker->text()->text, "5000. ");
}
