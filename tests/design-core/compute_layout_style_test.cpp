// The box-layout style of a node: folded lengths and their calc records, tracks and templates, insets,
// shrink-to-fit and the flex stretch correction.

#include <gtest/gtest.h>

#include "design-core/compute/computed.h"

using namespace design_core;
namespace bl = box_layout;

namespace {

const StyleEnv ENV{};

// A two-level tree: root values, a div parent, and the node under test. The parent matters because
// the node's shrink-to-fit, alignment and content width depend on the parent's display. The root
// font size works out at 16px, which the em expectations below rely on.
struct Child {
    Inherited root = Inherited::initial("sans-serif");
    Style parent_style;
    Style style;
    Computed parent;
    Computed node;

    Child(std::string_view parent_css, std::string_view css, std::string_view tag = "div")
        : parent_style(Style::parse(parent_css)), style(Style::parse(css)) {
        // The parent must be computed first, since the node's context is built from the finished
        // parent.
        parent = compute(StyledNode{"div", NodeKind::Frame, parent_style}, ParentContext::root(root), ENV);
        node = compute(StyledNode{tag, NodeKind::Frame, style}, ParentContext::of(parent), ENV);
    }
    // An empty parent text gives a plain div, so the node sits in block layout.
    explicit Child(std::string_view css) : Child("", css) {}
};

// Looks up the calc record that a layout value refers to. A handle must be nonzero and a multiple
// of 8. The result points into the node's own records, so the node has to outlive it. On a miss
// the test is marked failed and an empty record is returned, which lets the caller carry on
// without a null dereference.
const LayoutCalc& record(const Computed& c, bl::CalcHandle handle) {
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(handle % 8, 0u);
    const LayoutCalc* found = nullptr;
    if (c.calcs) {
        for (const auto& r : *c.calcs) {
            if (r->handle() == handle) found = r.get();
        }
    }
    EXPECT_NE(found, nullptr) << "the handle names none of the node's records";
    static const LayoutCalc none;
    return found ? *found : none;
}

// A record is made when a length cannot be folded to a plain pixel or percent value before the
// containing size is known. The cases show both sides of that line.
TEST(LayoutStyle, WidthsAndTheirCalcRecords) {
    Child minus("width: calc(100% - 20px)");
    ASSERT_EQ(minus.node.layout.size.width.kind, bl::Dimension::Kind::Calc);
    const LayoutCalc& r = record(minus.node, minus.node.layout.size.width.calc);
    // A term is a pixel part and a fraction of the basis. Here 100% - 20px becomes {-20, 1}, and
    // against a basis of 300 it gives 300 * 1 - 20 = 280.
    EXPECT_EQ(r.terms, (std::vector<CalcTerm>{{-20, 1}}));
    EXPECT_FALSE(r.op);
    EXPECT_EQ(r.value(300), 280);

    // A zero pixel part drops out, so the sum folds to a plain percentage and needs no record.
    Child plain("width: calc(50% + 0px)");
    EXPECT_EQ(plain.node.layout.size.width, bl::Dimension::percent(0.5f));
    EXPECT_FALSE(plain.node.calcs);

    Child min("width: min(100%, 600px)");
    ASSERT_EQ(min.node.layout.size.width.kind, bl::Dimension::Kind::Calc);
    const LayoutCalc& m = record(min.node, min.node.layout.size.width.calc);
    // The operator is applied after each term is resolved against the basis. At 800 the terms are
    // 800 and 600, so 600 wins; at 500 they are 500 and 600, so 500 wins.
    EXPECT_EQ(m.op, MathOp::Min);
    ASSERT_EQ(m.terms.size(), 2u);
    EXPECT_EQ(m.terms[0], (CalcTerm{0, 1}));
    EXPECT_EQ(m.terms[1], (CalcTerm{600, 0}));
    EXPECT_EQ(m.value(800), 600);
    EXPECT_EQ(m.value(500), 500);

    // Font-relative lengths are known at compute time: 2 * 16 + 10 = 42, a plain length without a
    // record.
    Child em("width: calc(2em + 10px)");
    EXPECT_EQ(em.node.layout.size.width, bl::Dimension::length(42));
    EXPECT_FALSE(em.node.calcs);
}

TEST(LayoutStyle, UnsetAndKeywordValues) {
    // Content keywords on sizes reach layout as auto. Unset fields differ by kind: margins and
    // padding default to zero, while insets, maximum sizes and the flex basis default to auto.
    Child c("height: fit-content; margin-left: auto; padding-top: auto; min-width: min-content");
    EXPECT_EQ(c.node.layout.margin.top, bl::LengthPercentageAuto::length(0));
    EXPECT_TRUE(c.node.layout.margin.left.is_auto());
    EXPECT_TRUE(c.node.layout.inset.top.is_auto());
    EXPECT_TRUE(c.node.layout.size.height.is_auto());
    EXPECT_TRUE(c.node.layout.min_size.width.is_auto());
    EXPECT_TRUE(c.node.layout.max_size.width.is_auto());
    EXPECT_EQ(c.node.layout.padding.bottom, bl::LengthPercentage::length(0));
    EXPECT_TRUE(c.node.layout.flex_basis.is_auto());
}

TEST(LayoutStyle, InsetsOfRelativeAndStickyBoxes) {
    Child relative("position: relative; top: 10px; left: 5%");
    EXPECT_EQ(relative.node.layout.inset.top, bl::LengthPercentageAuto::length(10));
    EXPECT_EQ(relative.node.layout.inset.left, bl::LengthPercentageAuto::percent(0.05f));
    EXPECT_TRUE(relative.node.layout.inset.bottom.is_auto());
    EXPECT_EQ(relative.node.layout.position, bl::Position::Relative);

    // The top of a sticky box is not passed to layout, where it would shift the box from its
    // normal place as it does for a relative one.
    Child sticky("position: sticky; top: 10px");
    EXPECT_TRUE(sticky.node.layout.inset.top.is_auto());
    Child absolute("position: absolute; right: 1em");
    EXPECT_EQ(absolute.node.layout.inset.right, bl::LengthPercentageAuto::length(16));
    EXPECT_EQ(absolute.node.layout.position, bl::Position::Absolute);
    // A float is handed to layout as absolutely positioned, but its own top must not take effect,
    // so the inset stays auto.
    Child floated("float: left; top: 10px");
    EXPECT_EQ(floated.node.layout.position, bl::Position::Absolute);
    EXPECT_TRUE(floated.node.layout.inset.top.is_auto());
}

TEST(LayoutStyle, GridTemplatesAndAutoTracks) {
    // An auto-fill repeat stays a single component, since the number of tracks depends on the
    // container's width. The minmax inside it splits into a fixed minimum of 100 and a flexible
    // maximum of 1fr.
    Child fill("display: grid; grid-template-columns: repeat(auto-fill, minmax(100px, 1fr)); "
               "grid-auto-rows: 10px repeat(2, 20px) auto");
    const auto& columns = fill.node.layout.grid_template_columns;
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].kind, bl::TemplateComponent::Kind::Repeat);
    EXPECT_EQ(columns[0].repeat.kind, bl::RepeatCount::Kind::AutoFill);
    ASSERT_EQ(columns[0].tracks.size(), 1u);
    EXPECT_EQ(columns[0].tracks[0], (bl::TrackSizing{bl::MinTrackSizing::length(bl::LengthPercentage::length(100)),
                                                     bl::MaxTrackSizing::flex(1)}));
    EXPECT_EQ(fill.node.layout.display, bl::Display::Grid);
    // The automatic rows are a flat track list without repeats, so repeat(2, 20px) is dropped and
    // its neighbours 10px and auto remain.
    EXPECT_EQ(fill.node.layout.grid_auto_rows,
              (std::vector<bl::TrackSizing>{bl::TrackSizing::fixed(bl::LengthPercentage::length(10)),
                                            bl::TrackSizing::auto_()}));

    Child fit("display: grid; grid-template-rows: fit-content(calc(50% + 10px)) fit-content(25%) "
              "repeat(3, min-content) 2fr");
    const auto& rows = fit.node.layout.grid_template_rows;
    // A counted repeat is one component too, so the four entries describe six rows: two
    // fit-content, three min-content and one flexible.
    ASSERT_EQ(rows.size(), 4u);
    // A track limit has no calc record. Of calc(50% + 10px) just the pixel part survives, giving a
    // limit of 10, while the plain 25% below is kept as a percentage.
    EXPECT_EQ(rows[0].single, (bl::TrackSizing{bl::MinTrackSizing::auto_(),
                                               bl::MaxTrackSizing::fit_content(bl::LengthPercentage::length(10))}));
    EXPECT_EQ(rows[1].single.max, bl::MaxTrackSizing::fit_content(bl::LengthPercentage::percent(0.25f)));
    EXPECT_EQ(rows[2].repeat, (bl::RepeatCount{bl::RepeatCount::Kind::Count, 3}));
    EXPECT_EQ(rows[3].single, bl::TrackSizing::flex(2));
    EXPECT_FALSE(fit.node.calcs);
}

TEST(LayoutStyle, GridPlacementAndFlow) {
    // Negative line numbers pass through unchanged, and "dense" without a direction means dense
    // packing by row.
    Child c("grid-column: 2 / span 3; grid-row: -1; grid-auto-flow: dense");
    EXPECT_EQ(c.node.layout.grid_column, (bl::GridPlacement{bl::GridLine::line(2), bl::GridLine::span(3)}));
    EXPECT_EQ(c.node.layout.grid_row.start, bl::GridLine::line(-1));
    EXPECT_EQ(c.node.layout.grid_auto_flow, bl::GridAutoFlow::RowDense);
}

// Inline-level boxes and fit-content widths shrink in a block parent. The same span under a flex
// parent does not, and neither does an absolutely positioned inline-block. The button row has no
// declarations, so its result comes from the tag's built-in inline-block display.
TEST(LayoutStyle, ShrinkToFitInBlockAndFlexParents) {
    struct Case {
        const char* parent;
        const char* css;
        const char* tag;
        bool expected;
    } cases[] = {
        {"", "display: inline", "span", true},
        {"", "", "span", true},
        {"display: flex", "", "span", false},
        {"display: grid", "width: max-content", "div", false},
        {"", "width: fit-content", "div", true},
        {"", "", "div", false},
        {"", "display: inline-block; position: absolute", "div", false},
        {"", "", "button", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Child(c.parent, c.css, c.tag).node.layout.shrink_to_fit, c.expected)
            << c.parent << " / " << c.css << " / " << c.tag;
    }
}

// The width keyword is kept in a field of its own, because the width itself becomes auto. Keywords
// on the height or the minimum width do not set it, and fit-content is expressed through
// shrink-to-fit or alignment instead.
TEST(LayoutStyle, ContentWidths) {
    struct Case {
        const char* parent;
        const char* css;
        bl::ContentWidth expected;
    } cases[] = {
        {"", "width: max-content", bl::ContentWidth::MaxContent},
        {"display: grid", "width: min-content", bl::ContentWidth::MinContent},
        {"display: flex; flex-direction: column", "width: max-content; height: min-content",
         bl::ContentWidth::MaxContent},
        {"display: flex", "width: min-content", bl::ContentWidth::MinContent},
        {"display: flex", "width: max-content", bl::ContentWidth::None},  // flexes as an automatic width
        {"", "width: fit-content", bl::ContentWidth::None},
        {"", "width: 40px; min-width: max-content", bl::ContentWidth::None},
        {"", "height: max-content", bl::ContentWidth::None},
    };
    for (const Case& c : cases) {
        const Child child(c.parent, c.css);
        EXPECT_EQ(child.node.layout.content_width, c.expected) << c.parent << " / " << c.css;
        // Layout must see an automatic width next to the keyword; a definite one would compete
        // with it.
        if (c.expected != bl::ContentWidth::None) EXPECT_TRUE(child.node.layout.size.width.is_auto()) << c.css;
    }
}

// A content-sized cross size reaches layout as auto, which stretch alignment would then enlarge.
// To prevent that, the item gets a start alignment. The cross axis is the height in a row and the
// width in a column, so a fit-content width in a row needs no correction. An item that would not
// be stretched anyway, through the parent's align-items or its own align-self, keeps its
// alignment. Grid items get Start where flex items get FlexStart.
TEST(LayoutStyle, FlexStretchCorrection) {
    struct Case {
        const char* parent;
        const char* css;
        std::optional<bl::AlignSelf> expected;
    } cases[] = {
        {"display: flex; align-items: stretch", "height: max-content", bl::AlignSelf::FlexStart},
        {"display: flex", "height: fit-content", bl::AlignSelf::FlexStart},
        {"display: flex", "width: fit-content", std::nullopt},
        {"display: flex; flex-direction: column", "width: min-content", bl::AlignSelf::FlexStart},
        {"display: flex; align-items: center", "height: max-content", std::nullopt},
        {"display: flex", "height: max-content; align-self: end", bl::AlignSelf::End},
        {"display: grid", "height: max-content", bl::AlignSelf::Start},
        {"display: grid; align-items: center", "height: fit-content", std::nullopt},
        {"display: grid", "width: fit-content", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Child(c.parent, c.css).node.layout.align_self, c.expected) << c.parent << " / " << c.css;
    }
    // A grid item's content-sized width is kept in its area the same way.
    EXPECT_EQ(Child("display: grid", "width: fit-content").node.layout.justify_self, bl::JustifySelf::Start);
    EXPECT_EQ(Child("display: grid", "width: fit-content; justify-self: center").node.layout.justify_self,
              bl::JustifySelf::Center);
    // A definite width is not stretched, so there is nothing to correct.
    EXPECT_FALSE(Child("display: grid", "width: 50px").node.layout.justify_self);
    // The parent already centres its items, so the child is left unset and follows the parent.
    EXPECT_FALSE(Child("display: grid; justify-items: center", "width: fit-content").node.layout.justify_self);
    EXPECT_EQ(Child("display: grid; justify-items: stretch", "width: max-content").node.layout.justify_self,
              bl::JustifySelf::Start);
    // The inline-axis correction belongs to grid parents; under flex the field stays unset.
    EXPECT_FALSE(Child("display: flex", "width: fit-content").node.layout.justify_self);
}

TEST(LayoutStyle, AlignmentColumns) {
    // Values are mapped per property. "left" becomes Start and "self-end" becomes End, while a
    // value the property's layout type does not take, such as "space-between" for align-items,
    // leaves the field unset, as "normal" does.
    Child c("justify-content: left; align-content: baseline; align-items: space-between; "
            "justify-items: self-end; align-self: normal; justify-self: baseline");
    EXPECT_EQ(c.node.layout.justify_content, bl::JustifyContent::Start);
    EXPECT_FALSE(c.node.layout.align_content);
    EXPECT_FALSE(c.node.layout.align_items);
    EXPECT_EQ(c.node.layout.justify_items, bl::JustifyItems::End);
    EXPECT_FALSE(c.node.layout.align_self);
    EXPECT_EQ(c.node.layout.justify_self, bl::JustifySelf::Baseline);
}

TEST(LayoutStyle, BoxFields) {
    Child c("box-sizing: content-box; aspect-ratio: 16 / 9; padding: 1em 5%; overflow-x: scroll; "
            "overflow-y: clip; flex: 2 3 10%; flex-wrap: wrap-reverse; flex-direction: column-reverse; "
            "row-gap: 4px; column-gap: 2em; display: inline-flex; border-top: 3px solid red");
    const bl::BoxStyle& s = c.node.layout;
    EXPECT_EQ(s.display, bl::Display::Flex);
    EXPECT_EQ(s.box_sizing, bl::BoxSizing::ContentBox);
    ASSERT_TRUE(s.aspect_ratio);
    EXPECT_FLOAT_EQ(*s.aspect_ratio, 16.0f / 9.0f);
    EXPECT_EQ(s.padding.top, bl::LengthPercentage::length(16));
    EXPECT_EQ(s.padding.left, bl::LengthPercentage::percent(0.05f));
    // Scrolling is not a layout mode here: scroll is passed on as Hidden, and clip stays distinct.
    EXPECT_EQ(s.overflow, (bl::Point<bl::Overflow>{bl::Overflow::Hidden, bl::Overflow::Clip}));
    EXPECT_EQ(s.flex_grow, 2);
    EXPECT_EQ(s.flex_shrink, 3);
    EXPECT_EQ(s.flex_basis, bl::Dimension::percent(0.1f));
    EXPECT_EQ(s.flex_wrap, bl::FlexWrap::WrapReverse);
    EXPECT_EQ(s.flex_direction, bl::FlexDirection::ColumnReverse);
    // The size holds the horizontal gap first, so column-gap comes before row-gap: 2em is 32 and
    // the row gap is 4.
    EXPECT_EQ(s.gap, (bl::Size<bl::LengthPercentage>{bl::LengthPercentage::length(32), bl::LengthPercentage::length(4)}));
    EXPECT_EQ(s.border.top, 3);
    // Layout has one Flex display for both flex and inline-flex. The inline half survives as
    // shrink-to-fit.
    EXPECT_TRUE(s.shrink_to_fit);
    EXPECT_FALSE(s.replaced);

    // An image without declarations takes its block display from its tag. The replaced flag comes
    // out set for this image node and unset for the frame above.
    Style image_style;
    Inherited root = Inherited::initial("sans-serif");
    Computed image = compute(StyledNode{"img", NodeKind::Image, image_style}, ParentContext::root(root), ENV);
    EXPECT_TRUE(image.layout.replaced);
    EXPECT_EQ(image.layout.display, bl::Display::Block);
    // A declared none overrides the tag's display and has to reach both the layout and the paint
    // result.
    Style hidden = Style::parse("display: none");
    Computed none = compute(StyledNode{"img", NodeKind::Image, hidden}, ParentContext::root(root), ENV);
    EXPECT_EQ(none.layout.display, bl::Display::None);
    EXPECT_TRUE(none.paint.display_none);
}

}  // namespace
