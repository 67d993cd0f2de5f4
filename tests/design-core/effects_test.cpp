/*
 * Checks the effect readers against tables of texts and expected values, from single lengths up to
 * the combined record that effects_of builds from a declaration list. The early groups call one
 * reader at a time; the record tests then check how the results are combined, which defaults fill
 * the gaps and how far the effects reach outside the box. The last test feeds repeatable
 * pseudo-random and deeply nested text to the readers and expects finite values or a refusal.
 * Expected pixel values for em, rem, vw and vh follow from the shared kContext, so changing its
 * numbers means recomputing those rows.
 */
#include "design-core/style/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace design_core {
namespace {

using Decls = std::vector<std::pair<std::string, std::string>>;

// Viewport width and height, then the em and rem sizes. All four differ, so a mixed-up unit shows:
// 10vw is 100, 10vh is 80, 1em is 10 and 1rem is 16.
constexpr LengthContext kContext{1000, 800, 10, 16};

// Takes the parsed value outright, so the text has to be a colour that Color::parse accepts.
Color named(const char* text) {
    return Color::parse(text).value();
}

Dim px(float v) {
    return Dim::px(v);
}
Dim pct(float v) {
    return Dim::pct(v);
}

// ---- Lengths ----

TEST(EffectLengths, ResolveAgainstContextAndBasis) {
    // The basis is what a percentage is measured against: calc(50% + 1em) on 100 gives 50 + 10 =
    // 60. An empty px means the text is refused, which is not the same as a length of 0.
    struct Case {
        const char* text;
        float basis;
        std::optional<float> px;
    };
    const Case cases[] = {
        {"0", 0, 0.0f},
        {" 12px ", 0, 12.0f},
        {"50%", 200, 100.0f},
        {"2em", 0, 20.0f},
        {"1rem", 0, 16.0f},
        {"10vw", 0, 100.0f},
        {"10vh", 0, 80.0f},
        {"calc(50% + 1em)", 100, 60.0f},
        {"max(5px, 1vw)", 0, 10.0f},
        {"auto", 0, std::nullopt},
        {"max-content", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    // Exact comparison works here because the expected lengths are whole numbers, which a float
    // holds without rounding.
    for (const auto& c : cases) EXPECT_EQ(len(c.text, kContext, c.basis), c.px) << c.text;
}

// ---- Filters ----

TEST(EffectFilters, EachFunction) {
    // An empty list means that no function was kept. The lists are compared whole, so order and
    // count matter as well as the values.
    struct Case {
        const char* text;
        std::vector<Filter> filters;
    };
    // Bad arguments are treated by function: blur(auto) stays as a blur of 0, while brightness(x)
    // is dropped. Sepia, grayscale and opacity are capped at 1, but brightness(250%) stays 2.5 and
    // opacity(-0.5) keeps its sign. In drop-shadow the lengths fill x, y and blur in that order, a
    // fourth is ignored, the last colour wins, and fewer than two lengths drop the function.
    // Angles come out in degrees, so 0.5turn is 180 and 100grad is 90.
    const Case cases[] = {
        {"none", {}},
        {" NONE ", {}},
        {"blur(4px) sepia(150%)", {Filter::Blur{4}, Filter::Sepia{1}}},
        {"blur()", {Filter::Blur{0}}},
        {"blur(1em)", {Filter::Blur{10}}},
        {"blur(50%)", {Filter::Blur{0}}},
        {"blur(auto)", {Filter::Blur{0}}},
        {"BLUR(2px)", {Filter::Blur{2}}},
        {"brightness(1.5)", {Filter::Brightness{1.5f}}},
        {"brightness(250%)", {Filter::Brightness{2.5f}}},
        {"brightness()", {Filter::Brightness{1}}},
        {"brightness(x)", {}},
        {"brightness(nan)", {}},
        {"contrast(50 %)", {Filter::Contrast{0.5f}}},
        {"saturate(3)", {Filter::Saturate{3}}},
        {"grayscale(2)", {Filter::Grayscale{1}}},
        {"grayscale(30%)", {Filter::Grayscale{0.3f}}},
        {"invert()", {Filter::Invert{1}}},
        {"invert(0.25)", {Filter::Invert{0.25f}}},
        {"opacity(-0.5)", {Filter::Opacity{-0.5f}}},
        {"opacity(120%)", {Filter::Opacity{1}}},
        {"sepia(0)", {Filter::Sepia{0}}},
        {"hue-rotate(90deg)", {Filter::HueRotate{90}}},
        {"hue-rotate(0.5turn)", {Filter::HueRotate{180}}},
        {"hue-rotate(100grad)", {Filter::HueRotate{90}}},
        {"hue-rotate(45)", {Filter::HueRotate{45}}},
        {"hue-rotate(0)", {Filter::HueRotate{0}}},
        {"hue-rotate(abc)", {Filter::HueRotate{0}}},
        {"hue-rotate()", {Filter::HueRotate{0}}},
        {"drop-shadow(red 2px 3px 4px)", {Filter::DropShadow{named("red"), 2, 3, 4}}},
        {"drop-shadow(2px 3px 4px blue)", {Filter::DropShadow{named("blue"), 2, 3, 4}}},
        {"drop-shadow(red 2px blue 3px)", {Filter::DropShadow{named("blue"), 2, 3, 0}}},
        {"drop-shadow(2px 3px 4px 5px)", {Filter::DropShadow{std::nullopt, 2, 3, 4}}},
        {"drop-shadow(0 1em)", {Filter::DropShadow{std::nullopt, 0, 10, 0}}},
        {"drop-shadow(50% 2px)", {Filter::DropShadow{std::nullopt, 0, 2, 0}}},
        {"drop-shadow(rgb(0 0 0 / 50%) 1px 1px)", {Filter::DropShadow{named("rgb(0 0 0 / 50%)"), 1, 1, 0}}},
        {"drop-shadow(2px)", {}},
        {"drop-shadow(red 2px wat)", {}},
        // Scanning: unknown functions are skipped, a comma spoils the next name, an unclosed last
        // function takes the rest of the text.
        {"foo(1) blur(1px)", {Filter::Blur{1}}},
        {"blur(2px), sepia(1)", {Filter::Blur{2}}},
        {"sepia(0.5) blur(3px", {Filter::Sepia{0.5f}, Filter::Blur{3}}},
        {"drop-shadow(rgb(1 2 3) 1px 1px) invert(1)",
         {Filter::DropShadow{named("rgb(1 2 3)"), 1, 1, 0}, Filter::Invert{1}}},
        {"blur", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_filters(c.text, kContext), c.filters) << c.text;
}

// ---- Blend modes ----

TEST(EffectBlendModes, Keywords) {
    // Ties the position of each keyword to the number of its enum value, so an entry added to or
    // moved in only one of the two lists fails here.
    for (std::size_t i = 0; i < BlendModeSet::keywords.size(); ++i) {
        BlendMode mode = BlendMode::parse(BlendModeSet::keywords[i]);
        EXPECT_EQ(static_cast<std::size_t>(mode.value), i) << BlendModeSet::keywords[i];
    }
    // Case and surrounding spaces do not matter, and an unknown or empty word falls back to
    // Normal.
    EXPECT_EQ(BlendMode::parse("Multiply"), BlendMode::Multiply);
    EXPECT_EQ(BlendMode::parse("  color-DODGE "), BlendMode::ColorDodge);
    EXPECT_EQ(BlendMode::parse("plus-lighter"), BlendMode::Normal);
    EXPECT_EQ(BlendMode::parse(""), BlendMode::Normal);
    // The loop above would still pass if both lists were reordered together; the fixed number pins
    // the position itself.
    EXPECT_EQ(static_cast<int>(BlendMode::parse("luminosity").value), 15);
}

// ---- Clip paths ----

TEST(EffectClipPaths, Shapes) {
    // An empty clip means that the text gives no clip path at all, as for "none" or an unclosed
    // bracket.
    struct Case {
        const char* text;
        std::optional<ClipPath> clip;
    };
    // Inset takes one to four lengths and fills missing sides as CSS margins do: 1px 2px 3px gives
    // a left side of 2. Words that are not lengths are passed over, so "1px bogus 2px" reads as
    // two lengths, but five lengths are refused. Only the first radius after "round" is kept.
    // Circle and ellipse keep the text after "at" as written, with "center" when there is none.
    // Polygon skips a bad point and needs three good ones, so "0 0, 10px, 5px 5px" fails with two
    // left.
    const Case cases[] = {
        {"inset(5px)", ClipPath::Inset{px(5), px(5), px(5), px(5), px(0)}},
        {"inset(10px 20px)", ClipPath::Inset{px(10), px(20), px(10), px(20), px(0)}},
        {"inset(1px 2px 3px)", ClipPath::Inset{px(1), px(2), px(3), px(2), px(0)}},
        {"inset(1px 2px 3px 4px)", ClipPath::Inset{px(1), px(2), px(3), px(4), px(0)}},
        {"INSET(10% round 5px)", ClipPath::Inset{pct(10), pct(10), pct(10), pct(10), px(5)}},
        {"inset(1px round 2px 3px)", ClipPath::Inset{px(1), px(1), px(1), px(1), px(2)}},
        {"inset(1px round )", ClipPath::Inset{px(1), px(1), px(1), px(1), px(0)}},
        {"inset(1px round bogus)", ClipPath::Inset{px(1), px(1), px(1), px(1), px(0)}},
        {"inset(1px bogus 2px)", ClipPath::Inset{px(1), px(2), px(1), px(2), px(0)}},
        {"inset(1px 2px 3px 4px 5px)", std::nullopt},
        {"inset()", std::nullopt},
        {"circle(at 10px 10px)", ClipPath::Circle{std::nullopt, "10px 10px"}},
        {"circle(50%)", ClipPath::Circle{pct(50), "center"}},
        {"circle(closest-side)", ClipPath::Circle{std::nullopt, "center"}},
        {"circle()", ClipPath::Circle{std::nullopt, "center"}},
        {"circle(3em at right  top)", ClipPath::Circle{Dim::em(3), "right  top"}},
        {"circle(10px) border-box", ClipPath::Circle{px(10), "center"}},
        {"ellipse(10px 20% at left top)", ClipPath::Ellipse{px(10), pct(20), "left top"}},
        {"ellipse(10px)", ClipPath::Ellipse{px(10), std::nullopt, "center"}},
        {"ellipse(farthest-side 5px)", ClipPath::Ellipse{std::nullopt, px(5), "center"}},
        {"polygon(evenodd, 0 0, 100% 0, 50% 100%)",
         ClipPath::Polygon{{{px(0), px(0)}, {pct(100), px(0)}, {pct(50), pct(100)}}, true}},
        {"polygon(EvenOdd,0 0,1px 0,0 1px)", ClipPath::Polygon{{{px(0), px(0)}, {px(1), px(0)}, {px(0), px(1)}}, true}},
        {"polygon(nonzero,0 0,10px 0,x y,0 10px)",
         ClipPath::Polygon{{{px(0), px(0)}, {px(10), px(0)}, {px(0), px(10)}}}},
        {"polygon(0 0, 10px 10px)", std::nullopt},
        {"polygon(0 0, 10px, 5px 5px)", std::nullopt},
        {"path('M0 0 L10 10 Z')", ClipPath::Path{"M0 0 L10 10 Z"}},
        {"path(\"M0 0 L1 1\")", ClipPath::Path{"M0 0 L1 1"}},
        {"path(nonzero, 'M0 0')", ClipPath::Path{"nonzero, 'M0 0"}},
        {"a)b(c", std::nullopt},
        {"circle", std::nullopt},
        {"circle(10px", std::nullopt},
        {"url(#clip)", std::nullopt},
        {"none", std::nullopt},
        {"", std::nullopt},
    };
    // The reader gets no length context, so units stay in the result: 3em is expected as
    // Dim::em(3) and not as 30 px.
    for (const auto& c : cases) EXPECT_EQ(parse_clip_path(c.text), c.clip) << c.text;
}

// ---- Transforms ----

void expect_affine(const std::optional<Affine>& got, const Affine& want, const std::string& what) {
    // Guards the dereferences below. It leaves only this helper and not the calling test, so the
    // remaining rows of a table are still checked after a missing matrix.
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(got->a, want.a, 1e-6) << what;
    EXPECT_NEAR(got->b, want.b, 1e-6) << what;
    EXPECT_NEAR(got->c, want.c, 1e-6) << what;
    EXPECT_NEAR(got->d, want.d, 1e-6) << what;
    // Offsets are in pixels and larger than the coefficients, so they are allowed a larger error.
    EXPECT_NEAR(got->e, want.e, 1e-4) << what;
    EXPECT_NEAR(got->f, want.f, 1e-4) << what;
}

TEST(EffectTransforms, FunctionLists) {
    // Sine and cosine of 30 degrees. A turn by t is Affine{cos t, sin t, -sin t, cos t, 0, 0}, so
    // swapping the signs of the two sines turns the other way.
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2;
    // An empty m means that the whole list is refused. That differs from the identity, which
    // translateZ(9px) gives because depth has no effect in the plane.
    struct Case {
        const char* text;
        std::optional<Affine> m;
    };
    // Unlike a filter list, one unknown function or a comma between functions refuses everything.
    // A bad second argument is milder: translate(1px, bogus) uses 0 for y and scale(2, x) repeats
    // the 2. In rotate3d a minus sign on the third number reverses the turn, even on -0, which a
    // comparison with zero would miss. The offsets of matrix3d are entries 12 and 13 counted from
    // 0, so a list that ends there is long enough, and an unreadable entry 2 does no harm.
    const Case cases[] = {
        {"translate(10px)", Affine::translate(10, 0)},
        {"translate(50%, 50%)", Affine::translate(100, 25)},
        {"translate(1px, bogus)", Affine::translate(1, 0)},
        {"translate(1px, 2px, 3px)", Affine::translate(1, 2)},
        {"translate3d(1px, 2px, 3px)", Affine::translate(1, 2)},
        {"translateX(2em) translateY(1rem)", Affine::translate(20, 16)},
        {"translateZ(9px)", Affine::identity()},
        {"scale(2)", Affine::scale(2, 2)},
        {"scale(2, 50%)", Affine::scale(2, 0.5f)},
        {"scale(2, x)", Affine::scale(2, 2)},
        {"scale3d(2, 3, 4)", Affine::scale(2, 3)},
        {"scaleX(3)", Affine::scale(3, 1)},
        {"scaleY(3)", Affine::scale(1, 3)},
        {"rotate(30deg)", Affine{c30, s30, -s30, c30, 0, 0}},
        {"rotateZ(30deg)", Affine{c30, s30, -s30, c30, 0, 0}},
        {"rotate(0)", Affine::identity()},
        {"rotateX(45deg) rotateY(10deg) perspective(100px)", Affine::identity()},
        {"rotate3d(0, 0, -1, 30deg)", Affine{c30, -s30, s30, c30, 0, 0}},
        {"rotate3d(1, 1, x, 30deg)", Affine{c30, s30, -s30, c30, 0, 0}},
        {"rotate3d(0, 0, -0, 30deg)", Affine{c30, -s30, s30, c30, 0, 0}},
        {"skew(45deg)", Affine{1, 0, 1, 1, 0, 0}},
        {"skew(0, 45deg)", Affine{1, 1, 0, 1, 0, 0}},
        {"skewX(45deg)", Affine{1, 0, 1, 1, 0, 0}},
        {"skewY(45deg)", Affine{1, 1, 0, 1, 0, 0}},
        {"matrix(1, 2, 3, 4, 5, 6)", Affine{1, 2, 3, 4, 5, 6}},
        {"matrix(1 0 0 1 10 20)", Affine::translate(10, 20)},
        {"matrix(1, 0, 0, 1, 10, 20, 99)", Affine::translate(10, 20)},
        {"matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,0,1)", Affine::translate(5, 6)},
        {"matrix3d(1,0,x,0, 0,1,0,0, 0,0,1,0, 5,6)", Affine::translate(5, 6)},
        // Composition in CSS order: the rightmost function applies first.
        {"translate(10px) scale(2)", Affine{2, 0, 0, 2, 10, 0}},
        {"scale(2) translate(10px)", Affine{2, 0, 0, 2, 20, 0}},
        {"ROTATE(90DEG)", std::nullopt},  // angle units are lower case only
        {"none", std::nullopt},
        {"", std::nullopt},
        {"scale(2) foo(1)", std::nullopt},
        {"rotate(10deg), scale(2)", std::nullopt},
        {"matrix(1, 0, 0, 1, 10)", std::nullopt},
        {"matrix(1, 0, 0, 1, 10, nan)", std::nullopt},
        {"matrix3d(1, 0, 0, 0)", std::nullopt},
        {"rotate3d(0, 0, 30deg)", std::nullopt},
        {"translate()", std::nullopt},
        {"translate(auto)", std::nullopt},
        {"scale()", std::nullopt},
        {"rotate(45deg", std::nullopt},
        {"scale(2) rotate(", std::nullopt},
    };
    for (const auto& c : cases) {
        // The 200 by 50 box is the percentage basis, so translate(50%, 50%) gives 100 and 25.
        auto got = parse_transform(c.text, kContext, 200, 50);
        if (!c.m) {
            EXPECT_FALSE(got.has_value()) << c.text;
        } else {
            expect_affine(got, *c.m, c.text);
        }
    }

    // Checks the order with a point as well as with coefficients: (0, 0) first moves to (10, 0)
    // and is then turned to (0, 10). The opposite order would end at (10, 0).
    auto m = parse_transform("rotate(90deg) translate(10px)", kContext, 0, 0);
    ASSERT_TRUE(m.has_value());
    Point p = m->apply(Point{0, 0});
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 10, 1e-5);
}

TEST(EffectTransforms, Origin) {
    const Rect box{0, 0, 100, 50};
    // The expected point is in the same space as the box, with the box's own corner added: 50% 50%
    // of a 100 by 50 box at (10, 20) is (10 + 50, 20 + 25) = (60, 45).
    struct Case {
        const char* text;
        Rect box;
        Point at;
    };
    // A side keyword claims its own axis wherever it stands, so "top 20%" gives y = 0 and leaves
    // the 20% for x. Unreadable words are passed over, which makes the 10px in "bogus 10px" the x
    // value. An axis with no value stays at the centre, and a third value is ignored.
    const Case cases[] = {
        {"", box, {50, 25}},
        {"top 20%", box, {20, 0}},
        {"right bottom", box, {100, 50}},
        {"bottom right", box, {100, 50}},
        {"center center", box, {50, 25}},
        {"LEFT", box, {0, 25}},
        {"center top", box, {50, 0}},
        {"left center", box, {0, 25}},
        {"10px 2em", box, {10, 20}},
        {"25% 10%", box, {25, 5}},
        {"bogus 10px", box, {10, 25}},
        {"1px 2px 3px", box, {1, 2}},
        {"left top", Rect{10, 20, 100, 50}, {10, 20}},
        {"50% 50%", Rect{10, 20, 100, 50}, {60, 45}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_origin(c.text, kContext, c.box), c.at) << c.text;
    }
}

TEST(EffectTransforms, BoxTransformAboutTheOrigin) {
    const Rect box{0, 0, 100, 50};
    // An empty m means that the box is not moved: nothing usable was declared, or the product came
    // out as the identity.
    struct Case {
        const char* name;
        Decls decls;
        Rect box;
        std::optional<Affine> m;
    };
    // The origin o is kept fixed, so the offset is o minus the image of o under the linear part.
    // Doubling about (100, 50) gives 100 - 200 = -100 and 50 - 100 = -50; in page space the centre
    // is (60, 45), hence -60 and -45. In the "order" row the 5 px shift is doubled to 10, turned
    // to (0, 10) and moved by 10 to (10, 10), whatever order the declarations have. A bad
    // translate, rotate or scale refuses everything, while a bad transform list is only left out.
    const Case cases[] = {
        // A quarter turn about the centre (50, 25): the top-left corner goes to (75, -25).
        {"rotate about centre", {{"transform", "rotate(90deg)"}}, box, Affine{0, 1, -1, 0, 75, -25}},
        {"rotate about top left",
         {{"transform", "rotate(90deg)"}, {"transform-origin", "0 0"}},
         box,
         Affine{0, 1, -1, 0, 0, 0}},
        {"scale about bottom right",
         {{"transform", "scale(2)"}, {"transform-origin", "right bottom"}},
         box,
         Affine{2, 0, 0, 2, -100, -50}},
        {"origin in page space",
         {{"transform", "scale(2)"}},
         Rect{10, 20, 100, 50},
         Affine{2, 0, 0, 2, -60, -45}},
        {"translate percent", {{"translate", "50%"}}, Rect{0, 0, 200, 10}, Affine::translate(100, 0)},
        {"translate y percent", {{"translate", "1px 50% 9px"}}, Rect{0, 0, 200, 10}, Affine::translate(1, 5)},
        {"translate bad y", {{"translate", "1px bogus"}}, box, Affine::translate(1, 0)},
        {"rotate with axis keyword",
         {{"rotate", "x 90deg"}, {"transform-origin", "0 0"}},
         box,
         Affine{0, 1, -1, 0, 0, 0}},
        {"rotate takes first angle", {{"rotate", "0 0 1 45deg"}}, box, std::nullopt},
        {"scale pair", {{"scale", "2 50%"}, {"transform-origin", "0 0"}}, box, Affine::scale(2, 0.5f)},
        {"scale bad y", {{"scale", "2 x"}, {"transform-origin", "0 0"}}, box, Affine::scale(2, 2)},
        // translate · rotate · scale · transform
        {"order",
         {{"transform", "translate(5px)"},
          {"scale", "2"},
          {"rotate", "90deg"},
          {"translate", "10px"},
          {"transform-origin", "0 0"}},
         box,
         Affine{0, 2, -2, 0, 10, 10}},
        {"invalid transform keeps the rest",
         {{"transform", "foo(1)"}, {"translate", "3px"}},
         box,
         Affine::translate(3, 0)},
        {"first declaration wins",
         {{"transform", "translate(1px)"}, {"transform", "translate(2px)"}},
         box,
         Affine::translate(1, 0)},
        {"names are case-sensitive", {{"Transform", "translate(1px)"}}, box, std::nullopt},
        {"identity", {{"transform", "rotateX(45deg)"}}, box, std::nullopt},
        {"cancelling", {{"translate", "10px"}, {"transform", "translate(-10px)"}}, box, std::nullopt},
        {"none", {{"transform", "none"}, {"rotate", "none"}}, box, std::nullopt},
        {"nothing", {}, box, std::nullopt},
        {"bad translate", {{"translate", "foo"}, {"transform", "scale(2)"}}, box, std::nullopt},
        {"bad rotate", {{"rotate", "x y"}, {"transform", "scale(2)"}}, box, std::nullopt},
        {"bad scale", {{"scale", "big"}, {"transform", "scale(2)"}}, box, std::nullopt},
        {"invalid transform alone", {{"transform", "scale(2) foo(1)"}}, box, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = box_transform(c.decls, kContext, c.box);
        if (!c.m) {
            EXPECT_FALSE(got.has_value()) << c.name;
        } else {
            expect_affine(got, *c.m, c.name);
        }
    }
}

TEST(EffectTransforms, MapRect) {
    EXPECT_EQ(Affine::identity().map_rect(Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
    // The quarter turn sends (x, y) to (-y, x), so x runs from -20 to 0 and y from 0 to 10. The
    // result is the upright box around the mapped corners, not the mapped first corner with the
    // old size.
    EXPECT_EQ((Affine{0, 1, -1, 0, 0, 0}).map_rect(Rect{0, 0, 10, 20}), (Rect{-20, 0, 20, 10}));
    // Mirroring swaps left and right: x = 0 goes to 5 and x = 10 to -5. The left edge has to be
    // the smaller one, so that the width stays positive.
    EXPECT_EQ((Affine{-1, 0, 0, 2, 5, 0}).map_rect(Rect{0, 0, 10, 20}), (Rect{-5, 0, 10, 40}));
    float inf = std::numeric_limits<float>::infinity();
    // Corners at x = 0 map to NaN (∞ × 0) and are left out.
    Rect r = (Affine{inf, 0, 0, 1, 0, 0}).map_rect(Rect{0, 0, 10, 20});
    // The two corners at x = 10 land at infinity with finite y, so they alone set the left edge
    // and the height of 20.
    EXPECT_EQ(r.x, inf);
    EXPECT_EQ(r.h, 20);
    // The NaN offset spoils the x of all four corners. With none left to measure, the result has
    // to be NaN and not a rectangle that looks usable.
    Rect gone = (Affine{1, 0, 0, 1, std::nanf(""), 0}).map_rect(Rect{0, 0, 10, 20});
    EXPECT_TRUE(std::isnan(gone.x) && std::isnan(gone.w));
}

// ---- The effect record ----

TEST(EffectRecord, AbsentWithoutEffects) {
    // Each list declares nothing that would have to be drawn, so effects_of returns no record at
    // all. An outline depends on its style: a width and a colour without one do not count, and
    // neither do the styles hidden and auto.
    const Decls none_cases[] = {
        {},
        {{"color", "red"}},
        {{"filter", "none"}},
        {{"filter", "   "}},
        {{"filter", "bogus(1)"}},
        {{"mix-blend-mode", "normal"}},
        {{"mix-blend-mode", "wat"}},
        {{"clip-path", "none"}},
        {{"transform", "none"}, {"translate", "none"}},
        {{"outline-style", "none"}, {"outline-width", "4px"}},
        {{"outline-style", "hidden"}},
        {{"outline-style", "auto"}},
        {{"outline-width", "4px"}, {"outline-color", "red"}},
        {{"Filter", "blur(2px)"}},
    };
    for (const auto& decls : none_cases) EXPECT_FALSE(effects_of(decls, kContext)) << decls.size();
}

TEST(EffectRecord, ReadsEveryEffect) {
    // Both forms of clip-path are given, with the prefixed one first. The plain inset has to win,
    // so the choice goes by name and not by position.
    Decls decls = {
        {"filter", "blur(2px)"},
        {"-webkit-backdrop-filter", "blur(9px)"},
        {"backdrop-filter", "  "},  // empty counts as absent, so the prefixed form is read
        {"-webkit-clip-path", "circle(5px)"},
        {"clip-path", "inset(1px)"},
        {"mix-blend-mode", " Screen"},
        {"rotate", "10deg"},
        {"outline-style", "dashed"},
        {"outline-width", "thick"},
        {"outline-color", "red"},
        {"outline-offset", "-2px"},
    };
    auto fx = effects_of(decls, kContext);
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->filters, std::vector<Filter>{Filter::Blur{2}});
    EXPECT_EQ(fx->backdrop_filters, std::vector<Filter>{Filter::Blur{9}});
    EXPECT_EQ(fx->clip_path, std::optional<ClipPath>(ClipPath::Inset{px(1), px(1), px(1), px(1), px(0)}));
    EXPECT_EQ(fx->blend_mode, BlendMode::Screen);
    EXPECT_TRUE(fx->has_transform);
    // The keyword thick stands for 5 px, and a negative offset is kept as written.
    EXPECT_EQ(fx->outline, (Outline{named("red"), 5, -2, BorderStyle::Dashed}));
}

TEST(EffectRecord, OutlineDefaults) {
    struct Case {
        Decls decls;
        Outline outline;
    };
    // A missing or unreadable width becomes 3 px, the same as medium, and an unreadable offset
    // becomes 0. A percentage is not treated as unreadable: 50% gives a width of 0. The colour
    // stays empty when it is missing or bad, so a reader of the record can tell that none was set.
    // With an em of 10, 0.5em is 5 px.
    const Case cases[] = {
        {{{"outline-style", "solid"}}, Outline{std::nullopt, 3, 0, BorderStyle::Solid}},
        {{{"outline-style", "DOTTED"}, {"outline-width", "thin"}},
         Outline{std::nullopt, 1, 0, BorderStyle::Dotted}},
        {{{"outline-style", "solid"}, {"outline-width", "medium"}},
         Outline{std::nullopt, 3, 0, BorderStyle::Solid}},
        {{{"outline-style", "solid"}, {"outline-width", "0.5em"}},
         Outline{std::nullopt, 5, 0, BorderStyle::Solid}},
        {{{"outline-style", "solid"}, {"outline-width", "50%"}},
         Outline{std::nullopt, 0, 0, BorderStyle::Solid}},
        {{{"outline-style", "solid"}, {"outline-width", "wide"}},
         Outline{std::nullopt, 3, 0, BorderStyle::Solid}},
        {{{"outline-style", "solid"}, {"outline-color", "nope"}, {"outline-offset", "x"}},
         Outline{std::nullopt, 3, 0, BorderStyle::Solid}},
        {{{"outline-style", "double"}, {"outline-offset", "4px"}, {"outline-color", "#00f"}},
         Outline{named("#00f"), 3, 4, BorderStyle::Double}},
    };
    for (const auto& c : cases) {
        auto fx = effects_of(c.decls, kContext);
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->outline, c.outline) << c.decls.front().second;
    }
}

TEST(EffectRecord, HasTransformFlag) {
    struct Case {
        Decls decls;
        bool has;
    };
    // The flag comes from the declarations alone, without a box. It can therefore be set while
    // box_transform returns nothing, as that function does for an identity result.
    const Case cases[] = {
        {{{"transform", "scale(2)"}}, true},
        {{{"translate", "1px"}}, true},
        {{{"scale", "1"}}, true},  // the flag says a transform is declared, not that it moves anything
        {{{"transform", "none"}, {"rotate", "5deg"}}, true},
        {{{"transform", "NONE"}}, true},  // only the exact keyword switches it off
    };
    for (const auto& c : cases) {
        auto fx = effects_of(c.decls, kContext);
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->has_transform, c.has);
    }
}

// A blur or an outline width takes no negative value: written so, the function or the width is
// dropped as Chromium drops it; a math function that comes out negative is clamped to 0.
TEST(EffectRecord, NegativeBlurAndOutlineWidthAreRefused) {
    // The refused blur was the only effect, so no record is left. The row below shows that a
    // negative blur refuses the whole drop-shadow and not just that one length.
    EXPECT_FALSE(effects_of(Decls{{"filter", "blur(-4px)"}}, kContext));
    EXPECT_FALSE(effects_of(Decls{{"filter", "drop-shadow(1px 1px -2px red)"}}, kContext));
    auto clamped = effects_of(Decls{{"filter", "drop-shadow(1px 1px calc(-2px) red)"}}, kContext);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->filters.size(), 1u);
    struct Case {
        const char* width;
        float used;
    };
    // The refused -2px falls back to the default width of 3, whereas calc(-2px) is a valid length
    // and ends at 0. Treating both alike would fail one of the two rows.
    const Case cases[] = {{"-2px", 3}, {"calc(-2px)", 0}, {"2px", 2}};
    for (const auto& c : cases) {
        auto fx = effects_of(Decls{{"outline-style", "solid"}, {"outline-width", c.width}}, kContext);
        ASSERT_TRUE(fx && fx->outline) << c.width;
        EXPECT_FLOAT_EQ(fx->outline->width, c.used) << c.width;
    }
}

TEST(EffectRecord, Outset) {
    // The outset is one distance for all sides: how far the drawn effects can reach past the box.
    struct Case {
        Decls decls;
        float outset;
    };
    // A blur reaches three times its radius, so blur(4px) gives 12. A shadow adds its larger
    // offset, ignoring the sign: 6 + 3 × 4 = 18. Separate effects are not added up; the farthest
    // one counts, so an outline of 2 + 3 = 5 beside a blur reaching 3 gives 5. A negative outline
    // offset does not shrink the reach below the width, and a backdrop filter adds nothing.
    const Case cases[] = {
        {{{"filter", "blur(4px)"}}, 12},
        {{{"filter", "drop-shadow(2px -6px 4px)"}}, 18},
        {{{"filter", "blur(1px) drop-shadow(1px 1px)"}}, 3},
        {{{"filter", "sepia(1) opacity(0.5)"}}, 0},
        {{{"backdrop-filter", "blur(40px)"}}, 0},
        {{{"filter", "blur(calc(-4px))"}}, 0},
        {{{"outline-style", "solid"}, {"outline-width", "2px"}, {"outline-offset", "-5px"}}, 2},
        {{{"outline-style", "solid"},
          {"outline-width", "2px"},
          {"outline-offset", "3px"},
          {"filter", "blur(1px)"}},
         5},
        {{{"outline-style", "solid"}, {"outline-width", "1px"}, {"filter", "blur(1px)"}}, 3},
    };
    for (const auto& c : cases) {
        auto fx = effects_of(c.decls, kContext);
        ASSERT_TRUE(fx);
        EXPECT_FLOAT_EQ(fx->outset(), c.outset) << c.decls.front().second;
    }
}

}  // namespace
}  // namespace design_core

namespace design_core {
namespace {

// Outside text never crashes or hangs the effect readers, also when deeply nested or unbalanced.
TEST(EffectRecord, SurvivesGarbage) {
    // Brackets, separators, digits and letters found in unit names are favoured, so random strings
    // often look almost like real arguments.
    const std::string alphabet = "()(),, %.-0123456789pxemdgrtunoabcls#/\"'";
    const char* names[] = {"filter",        "backdrop-filter", "clip-path",     "transform",
                           "translate",     "rotate",          "scale",         "transform-origin",
                           "outline-style", "outline-width",   "outline-offset"};
    const char* prefixes[] = {"",         "blur(",  "drop-shadow(", "rotate(", "translate(", "matrix(",
                              "polygon(", "inset(", "circle(",      "calc(",   "solid"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, which the generator relies on.
    std::uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator of this kind repeat after short cycles, and the callers use
        // the result with %, so those bits are shifted out.
        return seed >> 8;
    };
    const Rect box{0, 0, 100, 50};
    for (int i = 0; i < 5000; ++i) {
        // The prefix usually opens a known function, so that the random part gets past name lookup
        // and into argument reading.
        std::string text = prefixes[next() % std::size(prefixes)];
        std::size_t n = next() % 40;
        for (std::size_t k = 0; k < n; ++k) text += alphabet[next() % alphabet.size()];
        // The fixed outline lets effects_of return a record even when the random value is refused,
        // so outset() is exercised in those rounds too.
        Decls decls = {{names[next() % std::size(names)], text}, {"outline-style", "solid"}};
        auto fx = effects_of(decls, kContext);
        if (fx) {
            EXPECT_TRUE(std::isfinite(fx->outset())) << text;
        }
        auto m = box_transform(decls, kContext, box);
        if (m) {
            // An infinity or NaN in one coefficient carries into the sum, so a single check covers
            // all six.
            EXPECT_TRUE(std::isfinite(m->a + m->b + m->c + m->d + m->e + m->f)) << text;
        }
        (void)parse_clip_path(text);
    }
    // Nesting far past the CSS limit is refused as a length, not followed.
    const std::string deep = std::string(100000, '(') + "1px" + std::string(100000, ')');
    // The refused length leaves a blur of 0, as blur(auto) does. Translate has no fallback for its
    // first argument, so there the whole list is refused.
    EXPECT_EQ(parse_filters("blur" + deep, kContext), std::vector<Filter>{Filter::Blur{0}});
    EXPECT_FALSE(parse_transform("translate" + deep, kContext, 10, 10).has_value());
    // Here the brackets never close, so the search for the end has to run through the whole text
    // and give up.
    EXPECT_FALSE(parse_transform("rotate(" + std::string(100000, '('), kContext, 10, 10).has_value());
    EXPECT_FALSE(parse_clip_path("polygon" + deep).has_value());
    EXPECT_FALSE(parse_clip_path(std::string(100000, ')')).has_value());
}

}  // namespace
}  // namespace design_core
