// Computed style: the lookup order, inheritance, the used border, radii, opacity and the layout facts
// of one node under a parent.

#include <gtest/gtest.h>

#include <string>

#include "design-core/compute/computed.h"

using namespace design_core;

namespace {

// Default environment for the tests that don't vary the border scale. Under it 1rem comes out as
// 16px, which the expected sizes below rely on.
const StyleEnv ENV{};

// The computed style of a `tag` element declaring `css` under a `parent_tag` parent declaring
// `parent_css`, itself a canvas root.
struct Pair {
    // The inherited values that the parent starts from, standing in for the canvas; a rem or em
    // case with no font size declared therefore works from 16px.
    Inherited root = Inherited::initial("Inter, sans-serif");
    Style parent_style;
    // Kept as a member so that a test can alter the parsed style and compute the child again
    // against `parent`.
    Style child_style;
    Computed parent;
    Computed child;

    // The parent's declarations come first. `kind` applies to the child alone; the parent is
    // computed as a frame in every case.
    Pair(std::string_view parent_css, std::string_view css, std::string_view tag = "div",
         std::string_view parent_tag = "div", NodeKind kind = NodeKind::Frame)
        : parent_style(Style::parse(parent_css)), child_style(Style::parse(css)) {
        // The parent has to be computed first, because the child's context is taken from its
        // result.
        parent = compute(StyledNode{parent_tag, NodeKind::Frame, parent_style}, ParentContext::root(root), ENV);
        child = compute(StyledNode{tag, kind, child_style}, ParentContext::of(parent), ENV);
    }
};

TEST(ComputedStyle, BorderWidthWithoutStyleIsDrawnSolid) {
    Pair p("", "border-left-width: 2px");
    // Sides run top, right, bottom, left, so index 3 is the left border. In CSS a border without a
    // style has no width; here a declared width is enough to draw it.
    EXPECT_EQ(p.child.paint.border_widths, (std::array<float, 4>{0, 0, 0, 2}));
    EXPECT_EQ(p.child.paint.border_styles[3], BorderStyle::Solid);
    EXPECT_EQ(p.child.paint.border_style, BorderStyle::Solid);
    EXPECT_EQ(p.child.layout.border.left, 2);
}

TEST(ComputedStyle, BorderStyleNoneHidesTheWidth) {
    Pair p("", "border-top-style: none; border-top-width: 4px; border-right-style: hidden; "
               "border-right-width: 4px; border-bottom-width: 4px; border-bottom-style: dashed");
    // Both none and hidden bring a declared 4px down to 0, leaving the bottom border at index 2.
    EXPECT_EQ(p.child.paint.border_widths, (std::array<float, 4>{0, 0, 4, 0}));
    // The single style for the whole box skips the top and right sides, which draw nothing, and
    // takes the bottom one.
    EXPECT_EQ(p.child.paint.border_style, BorderStyle::Dashed);
}

TEST(ComputedStyle, BorderWidthKeywordsAndSnappingTable) {
    // css-backgrounds-3 §4.3 keywords, and css-values-4's snapping of a border width to device pixels:
    // under one pixel up to one, above it down to whole pixels.
    struct Case {
        const char* css;
        // Device pixels per CSS pixel. The width is multiplied by it, snapped and divided again:
        // 12.7px at 2 is 25.4, cut to 25, giving 12.5px, while 0.3px at 2 is 0.6, raised to 1,
        // giving 0.5px.
        float scale;
        // An em uses the element's own font size even when that is declared later: 1.5em at 9px is
        // 13.5px, cut to 13. A width of zero stays zero and is not raised to a pixel.
        float expected;
    } cases[] = {
        {"border-top-width: thin", 1, 1},          {"border-top-width: medium", 1, 3},
        {"border-top: thick solid red", 1, 5},     {"border-top-width: THICK", 2, 5},
        {"border-top-width: thick; border-top-style: none", 1, 0},      {"border-top: 12.5px solid red", 1, 12},
        {"border-top: 0.5px solid red", 1, 1},     {"border-top: 12.5px solid red", 2, 12.5},
        {"border-top: 12.7px solid red", 2, 12.5}, {"border-top: 0.3px solid red", 2, 0.5},
        {"border-top: 0.5px solid red", 2, 0.5},   {"border-top: 2px solid red", 2, 2},
        {"border-top: 0px solid red", 1, 0},       {"border-top: 1.5em solid red; font-size: 9px", 1, 13},
        {"border-top: 0.2px solid red", 3, 1.0f / 3},
    };
    for (const Case& c : cases) {
        StyleEnv env;
        env.border_scale = c.scale;
        const Inherited root = Inherited::initial("sans-serif");
        const Style style = Style::parse(c.css);
        const Computed computed = compute(StyledNode{"div", NodeKind::Frame, style}, ParentContext::root(root), env);
        EXPECT_FLOAT_EQ(computed.paint.border_widths[0], c.expected) << c.css << " at " << c.scale;
        // Layout must reserve the same snapped width that paint draws, or the content would not
        // meet the border's edge.
        EXPECT_FLOAT_EQ(computed.layout.border.top, c.expected) << c.css << " at " << c.scale;
    }
}

TEST(ComputedStyle, BorderWidthKeywordsStayAsWritten) {
    const Style style = Style::parse("border-top-width: thick; border-top-style: solid");
    // The keyword survives parsing, so the style reads back as written; the 5px exists in the
    // computed record alone.
    EXPECT_EQ(style.get("border-top-width"), std::optional<std::string>("thick"));
    const Inherited root = Inherited::initial("sans-serif");
    EXPECT_EQ(compute(StyledNode{"div", NodeKind::Frame, style}, ParentContext::root(root), ENV).paint.border_widths[0], 5);
}

TEST(ComputedStyle, BorderPaintStyleTable) {
    struct Case {
        const char* css;
        // The first side that draws, in the order top, right, bottom, left. With none on top,
        // double on the right wins over dotted on the left; with no style declared the result is
        // solid.
        BorderStyle expected;
    } cases[] = {
        {"", BorderStyle::Solid},
        {"border-left-style: dotted", BorderStyle::Dotted},
        {"border-left-style: solid", BorderStyle::Solid},
        {"border-top-style: none; border-right-style: double; border-left-style: dotted", BorderStyle::Double},
        {"border-top-style: groove; border-bottom-style: dashed", BorderStyle::Groove},
    };
    for (const Case& c : cases) {
        Pair p("", c.css);
        EXPECT_EQ(p.child.paint.border_style, c.expected) << c.css;
    }
}

TEST(ComputedStyle, HrGetsACurrentColourTopBorder) {
    // Nothing is declared on the hr itself: the width comes from its built-in style and the colour
    // from the parent's text colour.
    Pair p("color: #ff0000", "", "hr");
    EXPECT_EQ(p.child.paint.border_widths[0], 1);
    EXPECT_EQ(p.child.paint.border_colors[0], (Color{1, 0, 0, 1}));
}

TEST(ComputedStyle, BorderWidthsWithoutABasis) {
    struct Case {
        const char* css;
        // A percentage has no basis for a border width, and it brings the whole expression to 0:
        // min(10%, 2px) does not fall back to 2px. Negative widths become 0, 0.5em of 16px is 8,
        // and calc(1rem - 2px) is 14.
        float expected;
    } cases[] = {
        {"border-top-width: 50%", 0},
        {"border-top-width: calc(10% + 2px)", 0},
        {"border-top-width: min(10%, 2px)", 0},
        {"border-top-width: 0.5em", 8},
        {"border-top-width: -3px", 0},
        {"border-top-width: calc(1rem - 2px)", 14},
    };
    for (const Case& c : cases) {
        Pair p("", c.css);
        EXPECT_EQ(p.child.paint.border_widths[0], c.expected) << c.css;
    }
}

TEST(ComputedStyle, FontSizeAndLineHeightOnATwentyPixelParent) {
    struct Case {
        const char* css;
        // Relative font sizes work from the parent's 20px, so 2em is 40 and calc(1em + 2px) is 22,
        // whereas 2rem ignores the parent and gives 32.
        float font_size;
        // A plain number stays a factor, while percentages and ems become pixels using the
        // element's own font size: 150% of 40 is 60px, and 2em with a 10px font is 20px.
        TextLineHeight line_height;
    } cases[] = {
        {"font-size: 2em", 40, TextLineHeight::normal()},
        {"font-size: 2em; line-height: 1.5", 40, TextLineHeight::multiple(1.5)},
        {"font-size: 2em; line-height: 150%", 40, TextLineHeight::px(60)},
        {"font-size: 50%; line-height: 2em", 10, TextLineHeight::px(20)},
        {"font-size: calc(1em + 2px)", 22, TextLineHeight::normal()},
        {"font-size: max(1em, 30px)", 30, TextLineHeight::normal()},
        {"font-size: 2rem", 32, TextLineHeight::normal()},
    };
    for (const Case& c : cases) {
        Pair p("font-size: 20px", c.css);
        EXPECT_EQ(p.child.text.font_size, c.font_size) << c.css;
        EXPECT_EQ(p.child.text.line_height, c.line_height) << c.css;
    }
}

TEST(ComputedStyle, LineHeightKeywordGivesTheFontSize) {
    // The parser refuses "line-height: auto"; a keyword length can still be stored by an edit.
    Pair p("font-size: 20px", "font-size: 2em");
    p.child_style.set_line_height(LineHeight{LineHeight::Length{Dim::auto_()}});
    // Computed again because the Pair's child was made before the edit to its style. The auto
    // length then resolves to the font size, 2em of 20px.
    Computed c = compute(StyledNode{"div", NodeKind::Frame, p.child_style}, ParentContext::of(p.parent), ENV);
    EXPECT_EQ(c.text.line_height, TextLineHeight::px(40));
}

TEST(ComputedStyle, InheritedValuesFallThroughTheUserAgentStyle) {
    Pair p("color: #00ff00; font-weight: 300; letter-spacing: 0.1em; font-size: 20px; line-height: 1.2",
           "font-size: 10px", "strong");
    EXPECT_EQ(p.child.text.color, (Color{0, 1, 0, 1}));
    // The built-in weight of the element beats the inherited 300; a value is inherited when
    // neither the style nor the built-in one sets it.
    EXPECT_EQ(p.child.text.font_weight, 700);  // the user-agent style of strong
    // 0.1em of the parent's 20px. Inheriting the em itself would give 1px at the child's 10px font
    // size.
    EXPECT_FLOAT_EQ(p.child.text.letter_spacing, 2);  // resolved at the parent, inherited as px
    // Unlike the letter spacing, a factor is inherited as a factor, so the child's lines follow
    // its own smaller font.
    EXPECT_EQ(p.child.text.line_height, TextLineHeight::multiple(1.2f));
    EXPECT_EQ(p.child.paint.border_colors[0], (Color{0, 1, 0, 1}));
}

TEST(ComputedStyle, RadiiKeepPercentagesAndResolveTheRest) {
    Pair p("", "font-size: 10px; border-top-left-radius: 50%; border-top-right-radius: 1em; "
               "border-bottom-right-radius: calc(10% + 1px); border-bottom-left-radius: auto");
    // Corners run top-left, top-right, bottom-right, bottom-left. Percentages depend on the box
    // size, which is not known until layout, so they pass through unresolved.
    EXPECT_EQ(p.child.paint.radii[0], Dim::pct(50));
    EXPECT_EQ(p.child.paint.radii[1], Dim::px(10));
    // The 10% inside keeps the whole expression a calc, whereas 1em above could be turned into
    // 10px at once.
    EXPECT_TRUE(p.child.paint.radii[2].is(Dim::Kind::Calc));
    // A radius has no automatic size, so the keyword counts as a square corner.
    EXPECT_EQ(p.child.paint.radii[3], Dim::px(0));
}

TEST(ComputedStyle, OpacityIsClamped) {
    struct Case {
        const char* css;
        // Values outside 0 to 1 are brought to the nearer end, a percentage is read as a fraction,
        // and an undeclared opacity is 1.
        float expected;
    } cases[] = {{"opacity: 1.7", 1}, {"", 1}, {"opacity: -2", 0}, {"opacity: 0.25", 0.25f}, {"opacity: 40%", 0.4f}};
    for (const Case& c : cases) {
        Pair p("", c.css);
        EXPECT_FLOAT_EQ(p.child.paint.opacity, c.expected) << c.css;
    }
}

TEST(ComputedStyle, TablesLaidOutAsGrids) {
    // The flag needs both the table tag and a declared grid display; the last two lines each leave
    // one of them out.
    EXPECT_TRUE(Pair("", "display: grid", "table").child.is_table);
    EXPECT_TRUE(Pair("", "display: inline-grid", "table").child.is_table);
    EXPECT_FALSE(Pair("", "", "table").child.is_table);
    EXPECT_FALSE(Pair("", "display: grid", "div").child.is_table);
}

TEST(ComputedStyle, FloatsTakeEffectOnlyInFlow) {
    struct Case {
        const char* parent;
        const char* css;
        // The side in effect, not the declared one: children of flex and grid containers ignore
        // float, and so do absolute and fixed boxes. The logical inline-start maps to the left.
        FloatSide expected;
    } cases[] = {
        {"", "float: right", FloatSide::Right},
        {"", "float: inline-start", FloatSide::Left},
        {"", "float: none", FloatSide::None},
        {"display: flex", "float: right", FloatSide::None},
        {"display: inline-grid", "float: left", FloatSide::None},
        {"", "float: left; position: absolute", FloatSide::None},
        {"", "float: left; position: fixed", FloatSide::None},
    };
    for (const Case& c : cases) {
        Pair p(c.parent, c.css);
        EXPECT_EQ(p.child.float_side, c.expected) << c.parent << " / " << c.css;
        // Floats are handed to box_layout as absolute boxes too. The position is therefore
        // Absolute for a float in effect or an out-of-flow box, and must not be for a float that
        // was ignored.
        EXPECT_EQ(p.child.layout.position == box_layout::Position::Absolute,
                  c.expected != FloatSide::None || p.child.out_of_flow)
            << c.css;
    }
}

TEST(ComputedStyle, ClearAndFormattingRoots) {
    struct Case {
        const char* parent;
        const char* css;
        // Whether the box keeps its floats and margins to itself. A child of a grid is one without
        // any declaration of its own, and clipping a single axis is enough, but relative
        // positioning is not.
        bool root;
    } cases[] = {
        {"", "", false},
        {"", "contain: strict", false},
        {"", "contain: content paint", true},
        {"", "contain: layout", true},
        {"", "overflow-x: hidden", true},
        {"", "display: flow-root", true},
        {"", "display: inline", false},
        {"", "float: left", true},
        {"display: grid", "", true},
        {"", "position: absolute", true},
        {"", "position: relative", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pair(c.parent, c.css).child.formatting_root, c.root) << c.parent << " / " << c.css;
    }
    Pair both("", "clear: both");
    EXPECT_TRUE(both.child.clear_left && both.child.clear_right);
    Pair end("", "clear: inline-end");
    // The logical end side maps to the right alone, matching how the float test maps inline-start
    // to the left.
    EXPECT_TRUE(!end.child.clear_left && end.child.clear_right);
}

TEST(ComputedStyle, TextNodesAreAlwaysInline) {
    Pair p("", "display: flex", "", "p", NodeKind::Text);
    // The declared flex is ignored for a text node. The CSS-level display is inline, while the
    // layout engine still receives a block box.
    EXPECT_EQ(p.child.display, Display::Inline);
    EXPECT_EQ(p.child.layout.display, box_layout::Display::Block);
    EXPECT_FALSE(p.child.layout.shrink_to_fit);  // only elements are inline-level boxes
}

TEST(ComputedStyle, DefaultFamilyThatDoesNotParseIsSystemUi) {
    Inherited bad = Inherited::initial("");
    // Stops the test here if there is no list, since the next line dereferences it.
    ASSERT_TRUE(bad.font_family);
    EXPECT_EQ(bad.font_family->names, std::vector<std::string>{"system-ui"});
    Inherited good = Inherited::initial("system-ui, sans-serif");
    EXPECT_EQ(good.font_family->names, (std::vector<std::string>{"system-ui", "sans-serif"}));
    EXPECT_EQ(good.font_size, 16);
    EXPECT_EQ(good.color, (Color{0, 0, 0, 1}));
    EXPECT_EQ(good.text_align, TextAlign::Start);
}

TEST(ComputedStyle, CentredControlsAndContainerFacts) {
    EXPECT_TRUE(Pair("", "", "button").child.centre_content);
    // A button centres its content by default, but a declared flex display hands alignment over to
    // the flex properties.
    EXPECT_FALSE(Pair("", "display: flex", "button").child.centre_content);
    // Tag names are matched with their case, so this one gets no button behaviour.
    EXPECT_FALSE(Pair("", "", "Button").child.centre_content);
    Pair p("", "display: flex; flex-direction: column; align-items: center; justify-content: end; order: 3");
    EXPECT_EQ(p.child.display, Display::Flex);
    EXPECT_EQ(p.child.flex_direction, FlexDirection::Column);
    EXPECT_EQ(p.child.align_items, Align::Center);
    EXPECT_EQ(p.child.justify_content, Align::End);
    // Not declared above, so it keeps its initial value rather than following align-items or
    // justify-content.
    EXPECT_EQ(p.child.align_content, Align::Normal);
    EXPECT_EQ(p.child.order, 3);
}

TEST(ComputedStyle, PaintFacts) {
    Pair p("", "position: sticky; visibility: collapse; z-index: 4; background-color: #0000ff; "
               "object-fit: cover; box-shadow: 0 1px 2px #000; overflow-y: auto; filter: blur(2px)");
    // A sticky box counts as positioned for painting but keeps its place in the flow, hence the
    // false on the next line.
    EXPECT_TRUE(p.child.paint.positioned);
    EXPECT_FALSE(p.child.paint.out_of_flow);
    // The keyword collapse hides the box just as hidden would.
    EXPECT_FALSE(p.child.paint.visible);
    EXPECT_EQ(p.child.paint.z_index, 4);
    EXPECT_EQ(p.child.paint.background_color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(p.child.paint.object_fit, ObjectFit::Cover);
    EXPECT_EQ(p.child.paint.box_shadows.size(), 1u);
    // Set although just one axis declares an overflow.
    EXPECT_TRUE(p.child.paint.clips);
    // The effects record exists when something such as a filter needs it and is absent for a plain
    // box, so it has to be checked before it is read.
    ASSERT_TRUE(p.child.paint.effects);
    EXPECT_EQ(p.child.paint.effects->filters.size(), 1u);
    Pair plain("", "");
    EXPECT_FALSE(plain.child.paint.effects);
    EXPECT_TRUE(plain.child.paint.visible);
}

TEST(ComputedStyle, ADeepChainSharesOneFamilyListAndOneExtrasRecord) {
    Inherited root = Inherited::initial("Inter, sans-serif");
    // Declares a colour but no font family, so each level has text values of its own while the
    // family list has no reason to be replaced.
    Style plain = Style::parse("padding: 2px; color: #123456");
    Computed node = compute(StyledNode{"div", NodeKind::Frame, plain}, ParentContext::root(root), ENV);
    for (int i = 0; i < 1000; ++i) {
        node = compute(StyledNode{"div", NodeKind::Frame, plain}, ParentContext::of(node), ENV);
    }
    // Checks for the same shared list after 1000 levels, not merely an equal one: copying at each
    // level would cost memory and time in deep trees.
    EXPECT_TRUE(node.text.font_family.same(root.font_family));
    EXPECT_TRUE(node.text.extras.same(root.extras));
}

TEST(ComputedStyle, SameInputsGiveEqualRecords) {
    Pair a("font-size: 18px", "width: calc(100% - 2em); padding: 3px 1em; grid-template-columns: 1fr 2fr");
    Pair b("font-size: 18px", "width: calc(100% - 2em); padding: 3px 1em; grid-template-columns: 1fr 2fr");
    EXPECT_EQ(a.child.text, b.child.text);
    // The layout styles differ only in their calc handles; the records behind them are equal.
    ASSERT_TRUE(a.child.calcs && b.child.calcs);
    // Only the width mixes a percentage with a length and needs a stored calc; the 1em of padding
    // is resolved to pixels straight away.
    ASSERT_EQ(a.child.calcs->size(), 1u);
    // The handles are dereferenced because each computation makes its own records, and comparing
    // the handles would compare identity instead of content.
    EXPECT_EQ(*a.child.calcs->front(), *b.child.calcs->front());
    EXPECT_EQ(a.child.layout.padding, b.child.layout.padding);
    EXPECT_EQ(a.child.layout.grid_template_columns, b.child.layout.grid_template_columns);
}

}  // namespace
