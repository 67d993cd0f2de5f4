// Oracle: the import's shorthand expansion and inheritance table against headless Chromium. For a seeded
// corpus of shorthand values that Chromium accepts, the longhands of `expand` set on one element compute
// to what the shorthand computes to on its sibling; for the inherited properties and the other
// properties of the initial-value table, a value set on a parent reaches its child exactly when
// `inherits` says so.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "design-core/import/property_defaults.h"
#include "design-core/import/shorthand.h"

namespace {

using nlohmann::json;
using namespace design_core::import;

// Draws tokens and whole values from one seeded engine, so a seed fixes the stream that each
// choice consumes. Adding, removing or reordering a call shifts the values drawn after it, which
// can bring up new failures in shorthands nobody touched.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Uniform over 0 to n - 1, so `n` must be at least 1. `pick(2)` is a coin toss, and `pick(3)`
    // read as a condition is true two times in three, since only 0 is false.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // The pool's length is deduced from the array type, so an entry added to a pool is drawn
    // without changing a count. This needs a real array; a pointer to one does not bind.
    template <std::size_t N>
    std::string one(const char* const (&pool)[N]) { return pool[pick(static_cast<int>(N))]; }

    // 1 to `most` tokens from the pool, joined with spaces.
    template <std::size_t N>
    std::string some(const char* const (&pool)[N], int most) {
        std::string out;
        // `n` is drawn once in the initialiser, not on each pass. With `most` 4 and a draw of 2,
        // `n` is 3 and the result has three tokens, possibly repeated.
        for (int i = 0, n = 1 + pick(most); i < n; ++i) out += (i ? " " : "") + one(pool);
        return out;
    }

    // The parts present, each with probability 2/3, in a shuffled order; never none.
    std::string any_order(std::vector<std::string> parts) {
        std::vector<std::string> chosen;
        for (auto& p : parts)
            if (pick(3)) chosen.push_back(std::move(p));
        // Nothing was moved out of `parts` if `chosen` is empty, so `parts[0]` still holds its
        // text. `parts` itself must not be empty. With three parts this happens once in 27 draws,
        // and the first one listed is then the whole value.
        if (chosen.empty()) chosen.push_back(parts[0]);
        std::shuffle(chosen.begin(), chosen.end(), rng_);
        std::string out;
        // An empty `out` marks the first part, which works because no caller passes an empty
        // string as a part.
        for (const auto& p : chosen) out += (out.empty() ? "" : " ") + p;
        return out;
    }

private:
    std::mt19937 rng_;
};

// Shared by properties with different grammars: `auto` and `-3px` suit `margin` but not `padding`,
// `gap` or `border-radius`. Such values are left to Chromium to reject, and the test then skips
// them. `4PX` covers units in capitals.
constexpr const char* LENGTHS[] = {"0", "1px", "2.5em", "-3px", "10%", "calc(1px + 2px)", "auto", "4PX"};
constexpr const char* COLOURS[] = {"red", "#0f0", "rgb(1 2 3)", "RED", "transparent", "currentcolor",
                                   "rgb(0 0 0 / 50%)", "hsl(120deg 50% 50%)"};
constexpr const char* STYLES[] = {"solid", "Dashed", "none", "double", "inset", "dotted", "groove"};
constexpr const char* WIDTHS[] = {"thin", "medium", "THICK", "2px", "0", "1.5px"};

struct Sample {
    std::string property;
    std::string value;
};

// Takes the generator by reference because a copy would replay the same draws. Each of the 12
// rounds adds 45 samples and the last line adds 3, giving 543.
std::vector<Sample> corpus(Generator& g) {
    std::vector<Sample> out;
    auto add = [&](std::string p, std::string v) { out.push_back({std::move(p), std::move(v)}); };
    for (int i = 0; i < 12; ++i) {
        for (const char* p : {"margin", "padding", "inset"}) add(p, g.some(LENGTHS, 4));
        for (const char* p : {"margin-block", "margin-inline", "padding-block", "padding-inline", "inset-block",
                              "inset-inline", "gap", "grid-gap"})
            add(p, g.some(LENGTHS, 2));
        add("border-width", g.some(WIDTHS, 4));
        add("border-style", g.some(STYLES, 4));
        add("border-color", g.some(COLOURS, 4));
        for (const char* p : {"border-block-width", "border-inline-width"}) add(p, g.some(WIDTHS, 2));
        for (const char* p : {"border-block-style", "border-inline-style"}) add(p, g.some(STYLES, 2));
        for (const char* p : {"border-block-color", "border-inline-color"}) add(p, g.some(COLOURS, 2));
        add("border-radius", g.some(LENGTHS, 4));
        // Width, style and colour may come in any order and any of them may be absent, so these
        // cases test both how a token is assigned to its longhand and what an absent part is reset
        // to.
        for (const char* p : {"border", "border-top", "border-right", "border-bottom", "border-left", "border-block",
                              "border-inline", "border-block-start", "border-block-end", "border-inline-start",
                              "border-inline-end", "outline"})
            add(p, g.any_order({g.one(WIDTHS), g.one(STYLES), g.one(COLOURS)}));
        constexpr const char* OVERFLOW[] = {"visible", "hidden", "clip", "scroll", "auto"};
        add("overflow", g.some(OVERFLOW, 2));
        // `baseline` is left out because `place-content` shares this pool and does not agree with
        // Chromium on it; that case is in `differences`. The line after the loop tries `baseline`
        // on the other two properties only.
        constexpr const char* ALIGN[] = {"center", "start", "end", "stretch", "flex-start", "normal"};
        for (const char* p : {"place-content", "place-items", "place-self"}) add(p, g.some(ALIGN, 2));
        add(g.pick(2) ? "place-items" : "place-self", g.pick(2) ? "baseline" : "baseline center");
        // Complete values instead of loose tokens, because the meaning depends on their number and
        // kind: `2` is a grow factor with basis 0%, while `30px` is a basis with grow and shrink
        // both 1.
        constexpr const char* FLEX[] = {"2", "0", "1.5", "none", "auto", "initial", "30px", "2 3", "2 10%",
                                        "1 0 auto", "0 1 50%", "3 2 calc(10px + 1em)", "1e1"};
        add("flex", g.one(FLEX));
        constexpr const char* DIRECTIONS[] = {"row", "column", "row-reverse", "column-reverse"};
        constexpr const char* WRAPS[] = {"wrap", "nowrap", "wrap-reverse"};
        add("flex-flow", g.any_order({g.one(DIRECTIONS), g.one(WRAPS)}));
        std::string area = std::to_string(1 + g.pick(4));
        // Adds up to three more lines to the first, each a `span` one time in three, as in `2 /
        // span 3 / 1`. Only numbers are used, since omitted lines after a custom identifier are a
        // listed difference.
        for (int k = 0, n = g.pick(4); k < n; ++k) area += " / " + std::string(g.pick(3) ? "" : "span ") + std::to_string(1 + g.pick(4));
        add("grid-area", area);
        constexpr const char* TYPES[] = {"square", "circle", "decimal", "none", "upper-roman"};
        add("list-style", g.any_order({g.one(TYPES), g.pick(2) ? "inside" : "Outside", g.pick(2) ? "none" : "url(a.png)"}));
        // `underline overline` is a single entry so that the shuffle cannot put a style or colour
        // between the two line keywords.
        constexpr const char* LINES[] = {"underline", "underline overline", "line-through", "none", "Overline"};
        constexpr const char* DECORATION_STYLES[] = {"solid", "wavy", "double", "dotted", "dashed"};
        constexpr const char* THICKNESS[] = {"2px", "auto", "from-font", "0.1em"};
        add("text-decoration", g.any_order({g.one(LINES), g.one(DECORATION_STYLES), g.one(COLOURS), g.one(THICKNESS)}));
        constexpr const char* FONT_LEAD[] = {"italic", "bold", "small-caps", "700", "oblique", "lighter", "condensed", "normal"};
        constexpr const char* SIZES[] = {"12px", "1.5em", "80%", "small", "x-large"};
        constexpr const char* LINE_HEIGHTS[] = {"/1.5", "/ 2", "/20px", "/ normal", ""};
        constexpr const char* FAMILIES[] = {"serif", "Arial, sans-serif", "\"Open Sans\", monospace", "a b"};
        // The parts of `font` are joined in a fixed order, not shuffled, because the size, its
        // optional line height and the family must follow one another at the end, as in `bold
        // 12px/1.5 serif`.
        std::string font = g.pick(2) ? g.one(FONT_LEAD) + " " : "";
        std::string lh = g.one(LINE_HEIGHTS);
        font += g.one(SIZES) + lh + " " + g.one(FAMILIES);
        add("font", font);
        constexpr const char* IMAGES[] = {"url(a.png)", "linear-gradient(red, blue)", "none", "radial-gradient(red, blue)"};
        constexpr const char* POSITIONS[] = {"center", "left top", "10px 20px", "50%", "right 10% bottom"};
        constexpr const char* BG_SIZES[] = {"cover", "contain", "10px auto", "50%"};
        constexpr const char* REPEATS[] = {"no-repeat", "repeat-x", "space round", "Repeat"};
        constexpr const char* BOXES[] = {"padding-box", "content-box", "border-box", "padding-box content-box"};
        // Builds one background layer. The colour is offered only to the last layer, the only
        // place where CSS allows it.
        auto layer = [&](bool last) {
            std::string position = g.one(POSITIONS);
            // The size is appended to the position and travels with it as one part, because a size
            // is valid only directly after a position and its slash.
            if (g.pick(2)) position += " / " + g.one(BG_SIZES);
            std::vector<std::string> parts = {g.one(IMAGES), position, g.one(REPEATS), g.one(BOXES)};
            if (last) parts.push_back(g.one(COLOURS));
            return g.any_order(parts);
        };
        // The first of two layers always has an image (see the differences).
        add("background", g.pick(3) ? layer(true) : "url(b.png) " + layer(false) + ", " + layer(true));
    }
    // One fixed case each. `p` is turned into a string so that `==` compares text, not pointers.
    // `1px` is no valid `transition`, so that sample drops out at the accepted check.
    for (const char* p : {"columns", "transition", "scroll-margin"}) add(p, p == std::string("columns") ? "2 100px" : "1px");
    return out;
}

// The deliberate differences: each still holds against Chromium, or the entry is stale.
struct Difference {
    Sample sample;
    std::vector<std::string> also;  // longhands read back from Chromium's inline style
    // Printed when `holds` fails, to tell the reader which documented difference has gone.
    std::string why;
    // Gets the script's answer for this sample and returns true while the difference still exists.
    // The answer is const, so a key it reads must be present: a longhand looked up under `also`
    // has to be named in the `also` list above.
    std::function<bool(const json& answer)> holds;
};

// Both sides are taken from the script's answer, so computed values are compared, not the text
// that `expand` returned.
bool some_longhand_differs(const json& a) { return a["chromium"] != a["ours"]; }

// Values listed here must stay out of the pools in `corpus`, whose samples are allowed no
// difference. `Column` is here, for example, while `DIRECTIONS` has only lower-case keywords.
std::vector<Difference> differences() {
    return {
        {{"margin", "1px foo"}, {}, "tokens are copied unvalidated: Chromium drops the declaration, we expand it",
         [](const json& a) { return !a["accepted"].get<bool>(); }},
        {{"background", "red url(x) fixed"}, {"background-attachment"}, "background-attachment is not produced",
         [](const json& a) { return a["also"]["background-attachment"] == "fixed"; }},
        {{"background", "content-box red"}, {"background-origin"}, "a box keyword sets the clip only, never the origin",
         [](const json& a) { return a["also"]["background-origin"] == "content-box"; }},
        {{"grid-area", "a"}, {}, "an omitted end line is auto, not a repeated custom identifier", some_longhand_differs},
        {{"flex-flow", "Column"}, {}, "the direction keywords are matched case-sensitively", some_longhand_differs},
        {{"place-content", "baseline"}, {}, "tokens are copied unvalidated: baseline is no justify-content value",
         some_longhand_differs},
        {{"background", "none padding-box, none content-box red"}, {},
         "layers without any image leave a single image none, so Chromium keeps one layer of the lists",
         some_longhand_differs},
    };
}

// Turns an expansion into an array of two-element arrays, such as `["margin-top", "1px"]`, keeping
// its order. Starting from an explicit array makes a missing expansion `[]` instead of null.
json ours_json(const std::optional<Expansion>& e) {
    json out = json::array();
    if (e)
        for (const auto& [name, value] : *e) out.push_back({name, value});
    return out;
}

// A value per property that differs from its initial value, for the inheritance comparison.
const std::pair<const char*, const char*> INHERITANCE_VALUES[] = {
    // The inherited properties.
    {"color", "rgb(1, 2, 3)"}, {"cursor", "pointer"}, {"quotes", "\"a\" \"b\""}, {"direction", "rtl"},
    {"visibility", "hidden"}, {"pointer-events", "none"}, {"user-select", "none"}, {"caret-color", "rgb(1, 2, 3)"},
    {"accent-color", "rgb(1, 2, 3)"}, {"font-family", "monospace"}, {"font-size", "23px"}, {"font-style", "italic"},
    {"font-weight", "700"}, {"font-variant", "small-caps"}, {"font-stretch", "75%"},
    {"font-feature-settings", "\"liga\" 0"}, {"font-variation-settings", "\"wght\" 500"},
    {"-webkit-font-smoothing", "antialiased"}, {"line-height", "31px"}, {"letter-spacing", "3px"},
    {"word-spacing", "4px"}, {"text-align", "right"}, {"text-indent", "5px"}, {"text-transform", "uppercase"},
    {"text-shadow", "rgb(1, 2, 3) 1px 1px 0px"}, {"text-rendering", "geometricprecision"}, {"text-wrap", "balance"},
    {"text-wrap-mode", "nowrap"}, {"white-space", "pre"}, {"white-space-collapse", "preserve"},
    {"word-break", "break-all"}, {"word-wrap", "break-word"}, {"overflow-wrap", "anywhere"}, {"hyphens", "none"},
    {"tab-size", "3"}, {"list-style-type", "square"}, {"list-style-image", "url(\"data:image/png;base64,AA==\")"},
    {"list-style-position", "inside"}, {"border-collapse", "collapse"}, {"border-spacing", "3px"},
    {"fill", "rgb(1, 2, 3)"}, {"stroke", "rgb(1, 2, 3)"}, {"stroke-width", "3px"},
    {"-webkit-text-stroke", "2px rgb(1, 2, 3)"}, {"-webkit-text-fill-color", "rgb(1, 2, 3)"},
    {"--brand", "#123"},
    // The other properties of the initial-value table.
    {"top", "3px"}, {"left", "3px"}, {"right", "3px"}, {"bottom", "3px"}, {"width", "123px"}, {"height", "45px"},
    {"min-width", "7px"}, {"min-height", "7px"}, {"flex-basis", "9px"}, {"z-index", "3"}, {"float", "left"},
    {"clear", "both"}, {"filter", "blur(2px)"}, {"transform", "translateX(3px)"}, {"max-width", "99px"},
    {"max-height", "99px"}, {"box-shadow", "rgb(1, 2, 3) 1px 1px 0px 0px"}, {"outline-style", "solid"},
    {"background-image", "linear-gradient(red, blue)"}, {"border-top-style", "solid"},
    {"border-right-style", "solid"}, {"border-bottom-style", "solid"}, {"border-left-style", "solid"},
    {"text-decoration-line", "underline"}, {"align-self", "center"}, {"align-items", "center"},
    {"align-content", "center"}, {"justify-items", "center"}, {"justify-self", "center"},
    {"justify-content", "center"}, {"overflow-x", "hidden"}, {"overflow-y", "hidden"},
    {"border-top-width", "thick"}, {"border-right-width", "thick"}, {"border-bottom-width", "thick"},
    {"border-left-width", "thick"}, {"order", "2"}, {"flex-grow", "2"}, {"opacity", "0.5"}, {"flex-shrink", "2"},
    {"display", "inline-flex"}, {"position", "relative"}, {"flex-wrap", "wrap"}, {"flex-direction", "column"},
    {"box-sizing", "border-box"}, {"object-fit", "cover"}, {"text-overflow", "ellipsis"},
    {"vertical-align", "middle"}, {"background-color", "rgb(1, 2, 3)"},
};

// Collects all the cases first, sends them to the script in one run, then checks the answers.
// Nothing in an answer is used to look up its case: they are matched by position alone.
TEST(ImportPropertiesOracle, ExpansionAndInheritanceAgreeWithChromium) {
    Generator gen(20250131);
    std::vector<Sample> samples = corpus(gen);
    std::vector<Difference> diffs = differences();

    json shorthands = json::array();
    // The differences go in before the corpus samples, and the checks below must walk the two
    // lists in this same order.
    for (const Difference& d : diffs) {
        shorthands.push_back({{"property", d.sample.property}, {"value", d.sample.value},
                              {"ours", ours_json(expand(d.sample.property, d.sample.value))}, {"also", d.also}});
    }
    for (const Sample& s : samples) {
        shorthands.push_back({{"property", s.property}, {"value", s.value},
                              {"ours", ours_json(expand(s.property, s.value))}, {"also", json::array()}});
    }
    json inheritance = json::array();
    for (const auto& [property, value] : INHERITANCE_VALUES) {
        // Chromium computes a transform only for an element with a box, and a border width only where the
        // border has a style.
        std::string_view p = property;
        // True for `border-top-width` but not for `stroke-width` or `border-top-style`. Without
        // the added style the width would compute the same as in the control, and the check that
        // the value has an effect would fail.
        bool border_width = p.starts_with("border-") && p.ends_with("-width");
        inheritance.push_back({{"property", property}, {"value", value}, {"rendered", p == "transform"},
                               {"context", border_width ? "border-style: solid" : ""}});
    }

    std::string output = design_core::oracle::run_node(OLVIK_IMPORT_PROPERTIES_SCRIPT,
                                                       json{{"shorthands", shorthands}, {"inheritance", inheritance}}.dump());
    // Has to be fatal, because parsing an empty text as JSON would throw.
    ASSERT_FALSE(output.empty()) << "the oracle script failed (node, playwright-core, chromium)";
    json answer = json::parse(output);

    // Runs on through both loops without a reset, so the first corpus sample is read at index
    // `diffs.size()`.
    std::size_t k = 0;
    for (const Difference& d : diffs) {
        EXPECT_TRUE(d.holds(answer["shorthands"][k])) << d.sample.property << ": " << d.sample.value
                                                      << ": no longer a difference (" << d.why << ")\n"
                                                      << answer["shorthands"][k].dump();
        ++k;
    }
    std::size_t accepted = 0;
    for (const Sample& s : samples) {
        const json& a = answer["shorthands"][k++];
        // Validity is Chromium's decision alone; what `expand` makes of a rejected value is not
        // checked here. `k` has already moved on, so skipping keeps the positions aligned.
        if (!a["accepted"].get<bool>()) continue;
        ++accepted;
        // An accepted value that `expand` declines ends the test at once, while a mismatch in the
        // longhands is recorded and the loop goes on.
        ASSERT_TRUE(expand(s.property, s.value)) << s.property << ": " << s.value << " is accepted by Chromium";
        EXPECT_EQ(a["ours"], a["chromium"]) << s.property << ": " << s.value << "\nours "
                                            << ours_json(expand(s.property, s.value)).dump();
    }
    // Keeps the test from passing on a corpus that is mostly skipped. The division is on integers:
    // 543 * 3 / 4 is 407, so at least 408 samples must be accepted.
    EXPECT_GT(accepted, samples.size() * 3 / 4) << "too few of the corpus's values are valid CSS";

    for (std::size_t i = 0; i < std::size(INHERITANCE_VALUES); ++i) {
        const auto& [property, value] = INHERITANCE_VALUES[i];
        const json& a = answer["inheritance"][i];
        // The value must change the parent itself. If it equalled the initial value, the child
        // would match its control whether or not the property inherits, and the next check would
        // prove nothing.
        ASSERT_NE(a["parent"], a["parent_control"]) << property << ": " << value << " has no effect in Chromium";
        // The child counts as reached if it differs from its control. With `opacity` 0.5 on the
        // parent the child stays at 1, so `inherits` must be false; with `color` the child
        // changes, so it must be true. A wrong entry fails in either direction.
        bool reached = a["child"] != a["child_control"];
        EXPECT_EQ(reached, inherits(property)) << property << ": " << a.dump();
    }
}

}  // namespace
