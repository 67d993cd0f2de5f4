// The ranges of the longhands: the properties whose grammar has no negative values refuse one at the
// parse (it stays an undrawn extra, as Chromium drops the declaration), while a math function that comes
// out negative stays a function and is laid out as 0.

#include <gtest/gtest.h>

#include "design-core/compute/computed.h"
#include "design-core/style/style.h"

using namespace design_core;

namespace {

struct Range {
    const char* name;
    const char* negative;  // refused
    const char* math;      // kept as written
    const char* positive;  // stored as written
};

// Every longhand whose grammar is non-negative.
const Range kNonNegative[] = {
    {"width", "-5px", "calc(-5px)", "5px"},
    {"height", "-5%", "calc(-5%)", "5%"},
    {"min-width", "-1em", "calc(-1em)", "1em"},
    {"min-height", "-5px", "calc(-5px)", "5px"},
    {"max-width", "-5px", "calc(-5px)", "5px"},
    {"max-height", "-5px", "calc(-5px)", "5px"},
    {"row-gap", "-2px", "calc(-2px)", "2px"},
    {"column-gap", "-2px", "calc(-2px)", "2px"},
    {"flex-grow", "-1", nullptr, "1"},
    {"flex-shrink", "-1", nullptr, "0.5"},
    {"flex-basis", "-5px", "calc(-5px)", "5px"},
    {"padding-top", "-3px", "calc(-3px)", "3px"},
    {"padding-right", "-3px", "calc(-3px)", "3px"},
    {"padding-bottom", "-3px", "calc(-3px)", "3px"},
    {"padding-left", "-3px", "calc(-3px)", "3px"},
    {"border-top-width", "-1px", "calc(-1px)", "1px"},
    {"border-right-width", "-1px", "calc(-1px)", "1px"},
    {"border-bottom-width", "-1px", "calc(-1px)", "1px"},
    {"border-left-width", "-1px", "calc(-1px)", "1px"},
    {"border-top-left-radius", "-4px", "calc(-4px)", "4px"},
    {"border-top-right-radius", "4px -4px", "4px calc(-4px)", "4px 2px"},
    {"border-bottom-right-radius", "-4px", "calc(-4px)", "4px"},
    {"border-bottom-left-radius", "-4px 4px", "calc(-4px) 4px", "4px"},
    {"font-size", "-3px", "calc(-3px)", "3px"},
    {"line-height", "-2px", "calc(-2px)", "2px"},
};

TEST(StyleRange, NonNegativeLonghandsRefuseNegatives) {
    for (const Range& r : kNonNegative) {
        SCOPED_TRACE(r.name);
        Style s;
        EXPECT_FALSE(s.set(r.name, r.negative));
        EXPECT_EQ(s.get_longhand(r.name).state, LonghandRead::State::Unset);
        EXPECT_EQ(s.extra_value(r.name), r.negative);
        EXPECT_FALSE(s.set_longhand(r.name, r.negative).ok());

        Style written;
        EXPECT_TRUE(written.set(r.name, r.positive));
        EXPECT_EQ(written.get(r.name), r.positive);
        if (r.math) {
            Style math;
            EXPECT_TRUE(math.set(r.name, r.math));
            EXPECT_EQ(math.get(r.name), r.math);
            EXPECT_TRUE(math.extras.empty());
            // The printed function reads back as itself.
            Style again;
            EXPECT_TRUE(again.set(r.name, *math.get(r.name)));
            EXPECT_EQ(again, math);
        }
    }
    // A line height as a bare number: negative is refused, a negative math result is held at 0.
    Style lh;
    EXPECT_FALSE(lh.set("line-height", "-2"));
    EXPECT_TRUE(lh.set("line-height", "calc(-2)"));
    EXPECT_EQ(lh.get("line-height"), "0");
}

TEST(StyleRange, SignedLonghandsKeepNegatives) {
    for (const char* name : {"margin-top", "margin-left", "top", "left", "letter-spacing", "z-index", "order"}) {
        Style s;
        const char* value = std::string_view(name) == "z-index" || std::string_view(name) == "order" ? "-5" : "-5px";
        EXPECT_TRUE(s.set(name, value)) << name;
        EXPECT_EQ(s.get(name), value) << name;
    }
}

// The shorthands meet the same check: nothing of a refused shorthand is stored.
TEST(StyleRange, ShorthandsRefuseNegatives) {
    struct Case {
        const char* name;
        const char* value;
        bool stored;
    };
    const Case cases[] = {
        {"padding", "-3px", false},
        {"padding", "1px -3px", false},
        {"padding", "1px 3px", true},
        {"margin", "-3px", true},
        {"gap", "-2px", false},
        {"gap", "2px -2px", false},
        {"grid-gap", "-2px", false},
        {"border-radius", "-4px", false},
        {"border-radius", "4px / -4px", false},
        {"border-width", "-1px", false},
        {"border", "-1px solid red", false},
        {"flex", "-1", false},
        {"flex", "1 -1", false},
        {"flex", "1 1 -5px", false},
        {"flex", "1 1 calc(-5px)", true},
        {"font", "-3px serif", false},
        {"font", "12px/-2 serif", false},
        {"font", "12px/2 serif", true},
    };
    for (const Case& c : cases) {
        Style s;
        EXPECT_EQ(s.set(c.name, c.value), c.stored) << c.name << ": " << c.value;
        if (!c.stored) {
            EXPECT_TRUE(s.longhand_declarations().empty()) << c.name << ": " << c.value;
            EXPECT_EQ(s.extra_value(c.name), c.value);
        }
    }
    Style flex;
    ASSERT_TRUE(flex.set("flex", "1 1 calc(-5px)"));
    EXPECT_EQ(flex.get("flex-basis"), "calc(-5px)");
}

// A negative math result is laid out as 0; lengths past the layout range are held at its end.
TEST(StyleRange, LayoutClampsMathResultsAndHugeLengths) {
    const StyleEnv env{};
    Inherited root = Inherited::initial("sans-serif");
    auto computed = [&](std::string_view css) {
        Style style = Style::parse(css);
        return compute(StyledNode{"div", NodeKind::Frame, style}, ParentContext::root(root), env);
    };
    namespace bl = box_layout;
    Computed c = computed("width: calc(-5px); padding-top: calc(-3px); row-gap: calc(-2px); font-size: calc(-3px)");
    EXPECT_EQ(c.layout.size.width, bl::Dimension::length(0));
    EXPECT_EQ(c.layout.padding.top, bl::LengthPercentage::length(0));
    EXPECT_EQ(c.layout.gap.height, bl::LengthPercentage::length(0));
    EXPECT_EQ(c.text.font_size, 0);
    Computed huge = computed("width: 1e9px; margin-left: -1e9px");
    EXPECT_EQ(huge.layout.size.width, bl::Dimension::length(33554428));
    EXPECT_EQ(huge.layout.margin.left, bl::LengthPercentageAuto::length(-33554428));
}

}  // namespace
