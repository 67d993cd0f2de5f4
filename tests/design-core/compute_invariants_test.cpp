// Random declaration text through Style::parse into compute: whatever the text, opacity stays in 0..1,
// used border widths are finite and never negative, and the font size stays finite.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "design-core/compute/computed.h"

using namespace design_core;

namespace {

// Properties and values are drawn independently, so a pair need not make sense: "z-index: grid" or
// "opacity: solid" are expected inputs. The list mixes shorthands with longhands, which lets a
// later declaration in the same text override part of an earlier one.
const char* const PROPERTIES[] = {
    "opacity", "border-top-width", "border-left-width", "border-width", "border-style", "border-top-style",
    "font-size", "line-height", "letter-spacing", "width", "height", "padding", "margin", "top",
    "border-radius", "display", "position", "float", "flex", "gap", "grid-template-columns", "color",
    "visibility", "contain", "overflow", "text-indent", "word-spacing", "filter", "z-index", "order",
};

// Several entries sit at the edge of float. 1e39 and the product in calc(1e38px * 1e38) exceed its
// largest value, the long digit string is that largest value, and 1e-45 rounds to the smallest
// denormal. The unclosed parentheses and the empty string exercise error recovery in the parser.
const char* const VALUES[] = {
    "1e38px", "-1e38px", "calc(1e38px * 1e38)", "calc(1e30em * 1e30)", "NaN", "nan", "infinity",
    "calc(infinity * 1px)", "calc(-infinity * 1px)", "calc(NaN * 1px)", "1e39", "-0", "1.7", "-5", "50%",
    "calc(100% - 20px)", "min(10%, 1e38px)", "max(1e38em, 1e38px)", "clamp(1px, 1e38vw, 2px)", "auto",
    "none", "solid", "hidden", "2em", "1.5", "3px dashed red", "repeat(auto-fill, minmax(1e38px, 1fr))",
    "fit-content(calc(50% + 1e38px))", "strict", "grid", "absolute", "left", "#zzz", "", "((", "calc(",
    "var(--x)", "1e-45px", "340282346638528859811704183484516925440px", "0.0000001em",
};

std::string declarations(std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> prop(0, std::size(PROPERTIES) - 1);
    std::uniform_int_distribution<std::size_t> val(0, std::size(VALUES) - 1);
    std::uniform_int_distribution<int> count(1, 6);
    std::string css;
    for (int i = count(rng); i > 0; --i) {
        css += PROPERTIES[prop(rng)];
        css += ": ";
        css += VALUES[val(rng)];
        // About one declaration in three gets a second value. That forms valid shorthands such as
        // "padding: 2em 50%" and leaves junk after properties that take a single value.
        if (rng() % 3 == 0) css += std::string(" ") + VALUES[val(rng)];
        css += "; ";
    }
    return css;
}

TEST(ComputedStyleInvariants, RandomDeclarationsKeepPaintValuesUsable) {
    // The fixed seed repeats the same texts on each run with a given standard library. Another
    // library may map the generator's output to different picks, because the distributions'
    // algorithm is not standardised.
    std::mt19937 rng(29);
    const StyleEnv env{};
    Inherited root = Inherited::initial("system-ui, sans-serif");
    for (int round = 0; round < 400; ++round) {
        // The parent is random too, so extreme inherited values meet the child's relative lengths,
        // for example 2em under a huge font size.
        Style parent_style = Style::parse(declarations(rng));
        Computed parent = compute(StyledNode{"div", NodeKind::Frame, parent_style}, ParentContext::root(root), env);
        for (const char* tag : {"div", "span", "", "hr"}) {
            std::string css = declarations(rng);
            Style style = Style::parse(css);
            Computed c = compute(StyledNode{tag, NodeKind::Frame, style}, ParentContext::of(parent), env);
            // A NaN fails both comparisons, so this range check also rejects NaN.
            ASSERT_TRUE(c.paint.opacity >= 0 && c.paint.opacity <= 1) << css;
            for (float w : c.paint.border_widths) ASSERT_TRUE(std::isfinite(w) && w >= 0) << css;
            // Layout has its own copy of the border widths, apart from the paint one, so both are
            // checked.
            for (float w : {c.layout.border.left, c.layout.border.right, c.layout.border.top, c.layout.border.bottom}) {
                ASSERT_TRUE(std::isfinite(w) && w >= 0) << css;
            }
            ASSERT_TRUE(std::isfinite(c.text.font_size)) << css;
        }
    }
}

}  // namespace
