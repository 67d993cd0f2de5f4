/*
 * Checks how media queries, lengths, ratios and supports conditions are read, by pairing short
 * texts with the answer each must give. Media query tables go through one helper that evaluates
 * each row against a `MediaEnv`; the rest call their function directly. The tables lean on the
 * values of a default-built `MediaEnv`, which the rows show as 1440 by 900 px at 2 dots per px, so
 * changing those defaults changes expected answers throughout. Nesting 100000 levels deep is
 * tested apart from the tables, for both kinds of condition.
 */
#include <gtest/gtest.h>

#include <string>

#include "design-core/stylesheet/stylesheet.h"

using namespace design_core;

namespace {

struct Case {
    const char* query;
    bool matches;
};

// A mismatch doesn't stop the loop, and the query is streamed into the failure message, since the
// line number alone would be the same for every row.
void check(const MediaEnv& env, std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(media_matches(c.query, env), c.matches) << c.query;
}

// An empty or blank query matches. A comma list matches when one entry does, and case is ignored.
// `not` covers the whole entry, not just the type: in `not print and (min-width: 2000px)` the
// inner part is false, so the row is true. Leftover words, a lone `only` and a feature without
// parentheses make the entry false.
TEST(MediaQuery, TypesAndLists) {
    check(MediaEnv{}, {
                          {"", true},
                          {"  ", true},
                          {"all", true},
                          {"screen", true},
                          {"only screen", true},
                          {"print", false},
                          {"not screen", false},
                          {"speech", false},
                          {"not print", true},
                          {"screen, print", true},
                          {"print, screen", true},
                          {"print, speech", false},
                          {"SCREEN AND (MIN-WIDTH: 1000PX)", true},
                          {"screen and (min-width: 2000px)", false},
                          {"print and (min-width: 1px)", false},
                          {"not print and (min-width: 2000px)", true},
                          {"screen junk", false},
                          {"only", false},
                          {"min-width: 100px", false},
                      });
}

// Values are converted before comparing: 90em at 16px and 1080pt at 4/3 px both give 1440px, and
// 192dpi over 96 gives 2. Equality has a small tolerance: a maximum of 1439.9995px still accepts
// 1440, but 1439.99px does not. A bare number counts as px, while `50vw` fails although half the
// width would satisfy it. A `min-` prefix on a non-numeric feature such as `hover` is false. The
// aspect ratio is 1440 / 900 = 1.6, so `16/10` and `8 / 5` equal it.
TEST(MediaQuery, NumericFeatures) {
    check(MediaEnv{}, {
                          {"(min-width: 1440px)", true},
                          {"(max-width: 1440px)", true},
                          {"(width: 1440px)", true},
                          {"(min-width: 1441px)", false},
                          {"(max-width: 1439.9995px)", true},
                          {"(max-width: 1439.99px)", false},
                          {"(min-width: 90em)", true},
                          {"(min-width: 90rem)", true},
                          {"(min-width: 1080pt)", true},
                          {"(min-width: 1081pt)", false},
                          {"(min-width: 1440)", true},
                          {"(min-width: 50vw)", false},
                          {"(min-width: px)", false},
                          {"(-webkit-min-width: 1px)", true},
                          {"(min-hover: 1)", false},
                          {"(height: 900px)", true},
                          {"(max-height: 899px)", false},
                          {"(device-width: 1440px)", true},
                          {"(min-device-height: 900px)", true},
                          {"(width)", true},
                          {"(min-resolution: 2dppx)", true},
                          {"(min-resolution: 192dpi)", true},
                          {"(min-resolution: 193dpi)", false},
                          {"(min-resolution: 1.5x)", true},
                          {"(resolution: 2)", true},
                          {"(max-resolution: 1dppx)", false},
                          {"(-webkit-min-device-pixel-ratio: 2)", true},
                          {"(min-device-pixel-ratio: 2.5)", false},
                          {"(-webkit-device-pixel-ratio: 2)", true},
                          {"(color)", true},
                          {"(min-color: 8)", true},
                          {"(min-color: 9)", false},
                          {"(monochrome)", false},
                          {"(grid)", false},
                          {"(color-index)", false},
                          {"(min-aspect-ratio: 16/10)", true},
                          {"(aspect-ratio: 16/10)", true},
                          {"(aspect-ratio: 16/9)", false},
                          {"(max-aspect-ratio: 1.5)", false},
                          {"(min-aspect-ratio: a/b)", false},
                          {"(device-aspect-ratio: 8 / 5)", true},
                          {"(min-frob: 1px)", false},
                      });
}

// A feature named without a value is true when its current value is something other than none or
// no preference, so `(hover)` holds and `(forced-colors)` does not; `(orientation)` is false even
// though the landscape value matches. Gamuts nest: an environment that covers p3 also answers true
// for srgb.
TEST(MediaQuery, DiscreteFeatures) {
    MediaEnv light;
    MediaEnv dark;
    dark.dark = true;
    MediaEnv portrait;
    // The height must exceed the width for portrait, and 400 also has to stay under the 600px
    // limit tested with it.
    portrait.width = 400;
    portrait.height = 800;
    check(light, {
                     {"(orientation: landscape)", true},
                     {"(orientation: portrait)", false},
                     {"(orientation)", false},
                     {"(hover)", true},
                     {"(hover: hover)", true},
                     {"(hover: none)", false},
                     {"(any-hover: hover)", true},
                     {"(pointer: fine)", true},
                     {"(pointer: coarse)", false},
                     {"(any-pointer)", true},
                     {"(update: fast)", true},
                     {"(scripting: enabled)", true},
                     {"(scripting: none)", false},
                     {"(prefers-color-scheme: light)", true},
                     {"(prefers-color-scheme: dark)", false},
                     {"(prefers-color-scheme)", true},
                     {"(prefers-reduced-motion: reduce)", false},
                     {"(prefers-reduced-motion: no-preference)", true},
                     {"(prefers-reduced-motion)", false},
                     {"(prefers-contrast: no-preference)", true},
                     {"(color-gamut: srgb)", true},
                     {"(color-gamut: p3)", true},
                     {"(color-gamut: rec2020)", false},
                     {"(display-mode: browser)", true},
                     {"(forced-colors: none)", true},
                     {"(forced-colors)", false},
                     {"(dynamic-range: standard)", true},
                     {"(dynamic-range: high)", false},
                     {"(overflow-block: scroll)", true},
                     {"(inverted-colors: none)", true},
                     {"(frob)", false},
                 });
    check(dark, {{"(prefers-color-scheme: dark)", true}, {"(prefers-color-scheme: light)", false}});
    check(portrait, {{"(orientation: portrait)", true}, {"(max-width: 600px)", true}});
}

// The feature may stand on either side of the operator or between two bounds, and spaces around
// the operator are optional. Strict operators exclude the exact value, so `width > 1440px` is
// false at 1440. `device-width` is accepted with a colon but not here, which is why `(device-width
// > 1px)` is false. `=<` is not an operator.
TEST(MediaQuery, RangeSyntax) {
    check(MediaEnv{}, {
                          {"(400px <= width <= 1440px)", true},
                          {"(400px <= width <= 1439px)", false},
                          {"(width > 1440px)", false},
                          {"(width >= 1440px)", true},
                          {"(width < 1440px)", false},
                          {"(width <= 1440px)", true},
                          {"(1000px < width)", true},
                          {"(width = 1440px)", true},
                          {"(width=1440px)", true},
                          {"(height < 1000px)", true},
                          {"(device-width > 1px)", false},
                          {"(aspect-ratio > 1)", true},
                          {"(aspect-ratio >= 16/10)", true},
                          {"(resolution >= 2)", true},
                          {"(width >= 90em)", true},
                          {"(width >)", false},
                          {"(> width)", false},
                          {"(width =< 2000px)", false},
                      });
}

// `(grid) and (color) or (width)` gives (false and true) or true, hence true; grouping the `or`
// first would give false. An unknown joining word or an unclosed parenthesis makes the whole query
// false, so `not` must be a separate word and `notnot` fails.
TEST(MediaQuery, Conditions) {
    check(MediaEnv{}, {
                          {"(min-width: 100px) and (max-width: 200px)", false},
                          {"(min-width: 100px) or (max-width: 200px)", true},
                          {"not (min-width: 2000px)", true},
                          {"not (min-width: 100px)", false},
                          {"(min-width: 100px) and", true},
                          {"((min-width: 100px) and (max-width: 2000px))", true},
                          {"(not (min-width: 2000px)) and (color)", true},
                          {"not ((min-width: 2000px) or (grid))", true},
                          {"(grid) and (color) or (width)", true},
                          {"(min-width: 100px) xor (color)", false},
                          {"(min-width: 100px", false},
                          {"not", true},
                          {"notnot (grid)", false},
                          {"screen and not (grid)", true},
                          {"screen and ((grid) or (color))", true},
                      });
}

// Nesting past the parser's limit gives false for the whole query, whatever it would mean. Without
// a limit both queries would be true, since `(color)` holds and `(grid)` does not; the second
// shows that `not` must not turn the refusal into a match.
TEST(MediaQuery, DeepNestingNeverMatches) {
    std::string open, close;
    for (int i = 0; i < 100000; ++i) open += "(", close += ")";
    EXPECT_FALSE(media_matches(open + "color" + close, MediaEnv{}));
    EXPECT_FALSE(media_matches("not " + open + "grid" + close, MediaEnv{}));
    std::string shallow;
    // The first pass wraps `(color)` once, so ten passes leave ten extra pairs, which must still
    // be evaluated normally.
    for (int i = 0; i < 10; ++i) shallow = "(" + (shallow.empty() ? std::string("(color)") : shallow) + ")";
    EXPECT_TRUE(media_matches(shallow, MediaEnv{}));
}

// Spaces around the number and before the unit are accepted, as is an exponent: `-1e1px` is -10.
// Both em and rem count 16px. The results are compared exactly, so the pt row repeats the float
// multiplication instead of writing 4. A ratio without a slash is the number itself.
TEST(LengthAndRatio, Table) {
    EXPECT_EQ(length_px(" 10px "), 10.0f);
    EXPECT_EQ(length_px("2 em"), 32.0f);
    EXPECT_EQ(length_px("1.5rem"), 24.0f);
    EXPECT_EQ(length_px("3pt"), 3 * 1.3333334f);
    EXPECT_EQ(length_px("7"), 7.0f);
    EXPECT_EQ(length_px("-1e1px"), -10.0f);
    EXPECT_FALSE(length_px("50vw"));
    EXPECT_FALSE(length_px(""));
    EXPECT_FALSE(length_px("px"));
    EXPECT_EQ(ratio("16/10"), 1.6f);
    EXPECT_EQ(ratio(" 3 / 2 "), 1.5f);
    EXPECT_EQ(ratio("2"), 2.0f);
    EXPECT_FALSE(ratio("a/2"));
    EXPECT_FALSE(ratio("2/"));
}

// Whatever stands as a plain test counts as supported, even `x` or an empty text, so only `not`,
// `and` and `or` decide the answer. For example `((a) and (not (b))) or (c)` is (true and false)
// or true. Only lowercase `not` negates, with or without a space before the parenthesis: `NOT (a)`
// stays true.
TEST(Supports, Table) {
    struct SupportsCase {
        const char* text;
        bool holds;
    } cases[] = {
        {"(display: grid)", true},
        {"selector(:has(a))", true},
        {"", true},
        {"x", true},
        {"not (display: grid)", false},
        {"not(display: grid)", false},
        {"not ((a) or (b))", false},
        {"(a) and (not (b))", false},
        {"(a) or (not (b))", true},
        {"not not (a)", true},
        {"NOT (a)", true},
        {"font-tech(color-COLRv1)", true},
        {"(a) and (b", true},
        {"not", true},
        {"((a) and (not (b))) or (c)", true},
    };
    for (const auto& c : cases) EXPECT_EQ(supports_matches(c.text), c.holds) << c.text;
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "(";
    // The innermost test holds, so `not` makes this false at any depth; the call must get there
    // without exhausting the stack.
    EXPECT_FALSE(supports_matches("not " + deep + "a" + std::string(100000, ')')));
}

}  // namespace
