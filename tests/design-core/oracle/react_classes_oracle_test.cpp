// Oracle: the Tailwind classes of a seeded corpus of declarations, compiled by the published Tailwind
// CSS v4 browser build in Chromium, give the element the same computed style as the declaration itself
// written inline (every property compared, custom properties aside).
//
// Listed exceptions: an opacity is written as a whole percentage (0.333 becomes opacity-33, 0.33);
// align-items self-start and self-end become items-start and items-end (flex-start, flex-end: the same
// boxes in a left-to-right flex container); a font-size theme utility brings its theme line height. A
// class list cannot say which of a shorthand and its longhand came last, so the seeded style attributes
// hold one property of each family.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "design-core/react/class_for.h"
#include "design-core/react/classes.h"

namespace {

using nlohmann::json;

// Holds each custom property that the corpus reads through var(). With --spacing at 4px,
// calc(var(--spacing) * 10) is 40px. A new var() name in the corpus needs its definition here,
// because a var() without a value or fallback makes its declaration invalid at computed-value
// time.
constexpr const char* THEME =
    "--spacing: 4px; --color-primary: #3366ff; --color-surface: #eeeeee; --color-border: rgb(10 20 30); "
    "--radius-md: 6px; --radius-lg: 12px; --spacing-lg: 24px; --container-md: 28rem; --text-lg: 18px; "
    "--leading-tight: 1.25; --tracking-wide: 0.05em; --font-weight-bold: 700; "
    "--shadow-lg: 0 10px 15px rgb(0 0 0 / 0.1); --font-sans: Arial, sans-serif;";

// One CSS property with the values to try for it. The pointers refer to string literals, so they
// stay valid for the whole run.
struct Property {
    const char* name;
    std::vector<const char*> values;
};

// The list is built on the first call and then shared, so references into it stay valid while
// styles are assembled. The seeded styles pick entries by remainder of the list's size, so adding,
// removing or moving an entry changes which combinations the fixed seed gives.
const std::vector<Property>& corpus() {
    static const std::vector<Property> properties = {
        {"display", {"none", "block", "inline-block", "flex", "grid", "inline-table", "flow-root", "contents"}},
        {"position", {"relative", "absolute", "sticky"}},
        {"overflow", {"hidden", "auto", "clip"}},
        {"overflow-y", {"scroll", "visible"}},
        {"flex-direction", {"column", "row-reverse"}},
        {"flex-wrap", {"wrap", "wrap-reverse"}},
        {"flex-grow", {"1", "0", "2"}},
        {"flex-shrink", {"0", "3"}},
        {"flex-basis", {"100%", "40px", "calc(var(--spacing) * 10)", "auto"}},
        {"align-items", {"flex-start", "center", "baseline", "self-end"}},
        {"align-self", {"flex-end", "stretch", "auto"}},
        {"justify-content", {"space-between", "space-evenly", "flex-end", "baseline"}},
        {"align-content", {"space-around", "center"}},
        {"justify-items", {"center", "start"}},
        {"text-align", {"center", "justify", "end", "match-parent"}},
        {"font-style", {"italic", "normal"}},
        {"font-weight", {"600", "bold", "550", "var(--font-weight-bold)", "900"}},
        {"visibility", {"hidden"}},
        {"box-sizing", {"content-box", "border-box"}},
        {"white-space", {"pre-wrap", "nowrap", "break-spaces"}},
        {"text-overflow", {"ellipsis"}},
        {"text-transform", {"uppercase", "none", "capitalize"}},
        {"text-decoration-line", {"underline", "line-through", "none"}},
        {"text-decoration-style", {"wavy", "dotted"}},
        {"grid-auto-flow", {"column dense", "row"}},
        {"width", {"100%", "120px", "auto", "fit-content", "calc(var(--spacing) * 12)", "var(--container-md)"}},
        {"height", {"50px", "max-content", "-8px"}},
        {"min-width", {"0", "min-content"}},
        {"max-width", {"auto", "200px", "var(--container-md)"}},
        {"min-height", {"10px"}},
        {"top", {"-8px", "calc(var(--spacing) * 2)", "auto"}},
        {"left", {"10%"}},
        {"margin", {"4px", "4px 8px", "1px 2px 3px", "calc(var(--spacing) * 4)", "0 auto", "-4px"}},
        {"margin-top", {"-8px", "var(--spacing-lg)"}},
        {"padding", {"8px", "1px 2px 3px 4px", "calc(var(--spacing) * 3) 0"}},
        {"padding-left", {"12px", "0px"}},
        {"gap", {"8px", "8px 16px", "calc(var(--spacing) * 2)"}},
        {"row-gap", {"6px"}},
        {"column-gap", {"10px"}},
        {"color", {"#ff0000", "var(--color-primary)", "rgb(0 0 0 / 50%)", "transparent", "currentColor"}},
        {"background-color", {"var(--color-surface)", "#abc", "hsl(120 50% 50%)"}},
        {"outline-color", {"red"}},
        {"outline-style", {"dashed", "solid"}},
        {"text-decoration-color", {"blue"}},
        {"border", {"1px solid red", "2px dashed var(--color-border)", "thin solid red", "medium double #000", "3px groove blue"}},
        {"border-width", {"1px", "1px 0", "0 2px 4px", "thick"}},
        {"border-style", {"solid", "dotted"}},
        {"border-color", {"red blue", "var(--color-primary)", "red"}},
        {"border-top-width", {"3px"}},
        {"border-left-color", {"green"}},
        {"border-radius", {"var(--radius-md)", "8px 8px 0 0", "9999px", "0", "4px 10px"}},
        {"border-top-left-radius", {"var(--radius-lg)", "5px"}},
        {"font-size", {"14px", "var(--text-lg)", "calc(1rem + 2px)", "1.5em"}},
        {"line-height", {"1.5", "calc(var(--spacing) * 6)", "var(--leading-tight)", "20px"}},
        {"letter-spacing", {"0.1em", "var(--tracking-wide)", "-1px"}},
        {"font-family", {"var(--font-sans)", "\"Courier New\", monospace", "Georgia, serif"}},
        {"opacity", {"0.5", "1", "0", "0.25", "50%"}},
        {"aspect-ratio", {"16 / 9", "1"}},
        {"z-index", {"10", "-1"}},
        {"order", {"3"}},
        {"grid-template-columns", {"repeat(3, 1fr)", "100px auto"}},
        {"grid-template-rows", {"40px 1fr"}},
        {"grid-column", {"1 / 3", "span 2"}},
        {"grid-row", {"2"}},
        {"inset", {"0", "0 auto", "4px 8px"}},
        {"box-shadow", {"none", "var(--shadow-lg)", "0 1px 2px rgb(0 0 0 / 0.2)"}},
        {"background-image", {"linear-gradient(red, blue)"}},
        {"cursor", {"pointer"}},
        {"object-fit", {"cover"}},
    };
    return properties;
}

// Properties of one family overlap (a shorthand and its longhands, gap and row-gap).
std::string family(std::string_view name) {
    // The prefix rule below would file these under "row" and "column", and they could then meet
    // gap in one style.
    if (name == "row-gap" || name == "column-gap") return "gap";
    // The inset shorthand sets these four sides, but their names share no prefix with it.
    if (name == "top" || name == "right" || name == "bottom" || name == "left") return "inset";
    // The text before the first hyphen is the family: border-top-width gives "border", and margin,
    // which has no hyphen, is taken whole because find answers npos. The rule is coarse on purpose
    // of being simple to extend: text-align and text-transform both give "text" and so never share
    // a style, while font-size and line-height can.
    return std::string(name.substr(0, name.find('-')));
}

// Answers whether one reported difference is to be passed over. It takes the whole style attribute
// as well as the difference, since the line-height case depends on another declaration. Opacity
// has no branch here: the corpus keeps to values that are whole percentages, and a value such as
// 0.333 would be reported.
bool listed_exception(const std::string& style, const json& diff) {
    const std::string property = diff["property"];
    // Only these two values on the inline side are excused; a difference at center or baseline
    // still fails.
    if (property == "align-items") return diff["style"] == "self-start" || diff["style"] == "self-end";
    // The search relies on the exact "name: value" spacing with which the test writes its styles.
    // A font size given as 14px does not match, so a line-height difference beside it still
    // counts.
    if (property == "line-height") return style.find("font-size: var(--text-") != std::string::npos;
    return false;
}

// Joins the classes with single spaces as a class attribute holds them; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& classes) {
    std::string out;
    for (const std::string& c : classes) out += (out.empty() ? "" : " ") + c;
    return out;
}

}  // namespace

// Collects all styles first, sends them to Chromium in one script run, then matches the answers to
// the cases by index.
TEST(ReactClassesOracle, ClassesComputeLikeTheirDeclarations) {
    // Every single declaration, then seeded style attributes of two to five declarations.
    std::vector<std::string> styles;
    for (const Property& p : corpus()) {
        // Each value stands alone here, so a failure among these cases points at one declaration.
        for (const char* v : p.values) styles.push_back(std::string(p.name) + ": " + v);
    }
    // The fixed seed repeats the same styles on each run. The raw generator output is reduced with
    // a remainder because the standard fixes the numbers of mt19937 but not those of its
    // distributions.
    std::mt19937 rng(47);
    for (int i = 0; i < 80; ++i) {
        std::string style;
        std::vector<std::string> families;
        // The remainder is 0 to 3, so this is 2 to 5 draws. It is an upper limit, since a draw can
        // be dropped below.
        const int count = 2 + static_cast<int>(rng() % 4);
        for (int k = 0; k < count; ++k) {
            const Property& p = corpus()[rng() % corpus().size()];
            const char* value = p.values[rng() % p.values.size()];
            // A draw of a family already present is dropped and not replaced: border, color,
            // border-radius leaves two declarations. The first draw is always kept, so a style is
            // never empty. Property and value are both drawn before this check, so a dropped draw
            // still advances the generator.
            if (std::find(families.begin(), families.end(), family(p.name)) != families.end()) continue;
            families.push_back(family(p.name));
            style += std::string(style.empty() ? "" : "; ") + p.name + ": " + value;
        }
        styles.push_back(style);
    }
    json cases = json::array();
    for (const std::string& style : styles) {
        // The cases keep the order of the styles, and the results are read back by that order.
        cases.push_back({{"style", style}, {"classes", joined(design_core::react::classes_for(style))}});
    }
    const json input = {{"tailwind", OLVIK_TAILWIND_BROWSER_BUILD}, {"theme", THEME}, {"cases", cases}};
    const std::string output = design_core::oracle::run_node(OLVIK_TAILWIND_CLASSES_ORACLE_SCRIPT, input.dump());
    // Parsing an empty string would throw, so a failed script ends the test here with a readable
    // message.
    ASSERT_FALSE(output.empty()) << "the Chromium script failed";
    const json diffs = json::parse(output)["diffs"];
    // There must be one list of differences per case, even if it is empty. The loop indexes a
    // const array, where nlohmann json does not check the range.
    ASSERT_EQ(diffs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const json& d : diffs[i]) {
            if (listed_exception(cases[i]["style"], d)) continue;
            // This failure does not end the test, so one run reports the remaining differences of
            // every style too.
            ADD_FAILURE() << cases[i]["style"].get<std::string>() << "  →  " << cases[i]["classes"].get<std::string>()
                               << "\n  " << d["property"].get<std::string>() << ": " << d["style"].get<std::string>()
                               << " vs " << d["classes"].get<std::string>();
        }
    }
}
