// Oracle test: background gradients, box shadows and the longhands of shorthands against headless
// Chromium (chromium-css-values.mjs). For every text of the corpus both sides must agree on whether it
// is accepted; for texts both accept, the stop colours, stop positions, angles, sides, centres and
// interpolation of each gradient, and the offsets, radii, colours and inset flag of each shadow, must
// agree with Chromium's computed values. One browser serves the whole run.
//
// Intended differences (each case that shows one says so in `Expect`):
// - A centre written as a length ('at 10px 20%') is held as the middle on that axis.
// - Colour hints ('red, 30%, blue'), vendor-prefixed gradients and stops with more than two positions:
//   hints and prefixes are refused, extra positions are accepted as further stops.
// - 'to top bottom': a later side word replaces an earlier one on the same axis (Chromium refuses).
// - Conic stop angles are held as percentages of the turn, rounded to three decimals of a percent.
// - The interpolation is kept as written; Chromium omits "in srgb", the default for sRGB colours.
// - Stop positions in em and rem stay as written; Chromium computes them to pixels (a 16px font).
// - Shadows: lengths other than pixels are refused (Chromium resolves them); a negative blur is
//   clamped to 0 (Chromium refuses the value).
// - Shorthand groups list only the longhands a node's style holds; the longhands Chromium resets
//   besides them are listed in kChromiumOnly.

#include <gtest/gtest.h>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "design-core/css/background.h"
#include "design-core/css/property.h"
#include "design-core/css/shadow.h"
#include "../oracle_run.h"

using namespace design_core;
using nlohmann::json;

namespace {

// Which side should accept a text. The enumerator only drives the acceptance check; gradients and
// shadows have their values compared only when both sides did accept.
enum class Expect { Both, OnlyOurs, OnlyChromium, Neither };

// One corpus row. The same text goes to Chromium and to our parser, and the row's index in its
// array is what pairs the two answers.
struct Case {
    const char* text;
    Expect expect;
};

// Sent to Chromium in this order and read back by index, so a new row needs no change elsewhere.
// The refused rows mark the edges of the grammar: a bare 0 is an accepted angle but a bare 45 is
// not, and one percentage cannot be a radial size while two can.
const Case kGradients[] = {
    {"linear-gradient(red, blue)", Expect::Both},
    {"linear-gradient(45deg, red, blue)", Expect::Both},
    {"linear-gradient(0.25turn, red 10%, blue 90%)", Expect::Both},
    {"linear-gradient(100grad, #abc, transparent)", Expect::Both},
    {"linear-gradient(1rad, red, blue)", Expect::Both},
    {"linear-gradient(-90deg, red, blue)", Expect::Both},
    {"linear-gradient(0, red, blue)", Expect::Both},
    {"linear-gradient(to right, red, blue)", Expect::Both},
    {"linear-gradient(to top left, red, blue)", Expect::Both},
    {"linear-gradient(to right top, red, blue)", Expect::Both},
    {"LINEAR-GRADIENT(to Bottom, red, blue)", Expect::Both},
    {"linear-gradient(in oklab, red, blue)", Expect::Both},
    {"linear-gradient(to right in oklch longer hue, red, blue)", Expect::Both},
    {"linear-gradient(45deg in hsl, red, blue)", Expect::Both},
    {"linear-gradient(red 0% 50%, blue)", Expect::Both},
    {"linear-gradient(red 10px, blue calc(100% - 10px))", Expect::Both},
    {"linear-gradient(rgba(255, 0, 0, 0.5), hsl(120 100% 50% / 0.25) 2em)", Expect::Both},
    {"linear-gradient(#11223344, rgb(10 20 30), white 3rem)", Expect::Both},
    {"repeating-linear-gradient(45deg, red 0 10px, blue 10px 20px)", Expect::Both},
    {"radial-gradient(red, blue)", Expect::Both},
    {"radial-gradient(circle, red, blue)", Expect::Both},
    {"radial-gradient(circle at top right, red, blue)", Expect::Both},
    {"radial-gradient(ellipse at bottom left, red, blue)", Expect::Both},
    {"radial-gradient(at 25% 75%, red, blue)", Expect::Both},
    {"radial-gradient(at left, red, blue)", Expect::Both},
    {"radial-gradient(at center top, red, blue)", Expect::Both},
    {"radial-gradient(closest-side, red, blue)", Expect::Both},
    {"radial-gradient(circle farthest-corner at 30% 40%, red, blue)", Expect::Both},
    {"radial-gradient(at 10px 20%, red, blue)", Expect::Both},
    {"radial-gradient(circle in srgb, red, blue 80%)", Expect::Both},
    {"repeating-radial-gradient(circle, red 0 5px, blue 5px 10px)", Expect::Both},
    {"conic-gradient(red, blue)", Expect::Both},
    {"conic-gradient(from 90deg at 25% 75%, red, blue)", Expect::Both},
    {"conic-gradient(from 0.5turn, red, blue)", Expect::Both},
    {"conic-gradient(at top left, red, blue)", Expect::Both},
    {"conic-gradient(red 0deg, blue 90deg)", Expect::Both},
    {"conic-gradient(red 0.5turn, blue 400grad)", Expect::Both},
    {"conic-gradient(from 45deg in oklch, red, blue 50%)", Expect::Both},
    {"repeating-conic-gradient(red 0deg 10deg, blue 10deg 20deg)", Expect::Both},
    {"url(a.png), linear-gradient(red, blue)", Expect::Both},
    {"none", Expect::Both},
    {"radial-gradient(50px 30px, red, blue)", Expect::Both},
    {"radial-gradient(circle 20px at 30% 40%, red, blue)", Expect::Both},
    {"radial-gradient(30% 60% at 70% 50%, red, blue)", Expect::Both},
    {"radial-gradient(ellipse closest-corner, red, blue)", Expect::Both},
    {"radial-gradient(farthest-side circle, red, blue)", Expect::Both},
    {"radial-gradient(20%, red, blue)", Expect::Neither},
    {"radial-gradient(circle 10px, red, blue)", Expect::Both},
    {"linear-gradient(red, 30%, blue)", Expect::OnlyChromium},
    {"-webkit-linear-gradient(red, blue)", Expect::OnlyChromium},
    {"linear-gradient(to top bottom, red, blue)", Expect::OnlyOurs},
    {"linear-gradient(red 10px 20px 30px, blue)", Expect::OnlyOurs},
    {"linear-gradient(45, red, blue)", Expect::Neither},
    {"linear-gradient(to middle, red, blue)", Expect::Neither},
    {"conic-gradient(from foo, red, blue)", Expect::Neither},
    {"linear-gradient(red, blue) 50%", Expect::Neither},
    {"none, url(a.png)", Expect::Both},
    {"linear-gradient(red, blue), none", Expect::Both},
    {"linear-gradient(red, bogus)", Expect::Neither},
};

// Same pairing by index as the gradients. Absolute units are converted before the comparison: '1in
// 1pt' has to come out as offsets of 96 and about 1.333 pixels on both sides.
const Case kShadows[] = {
    {"0 4px 8px rgba(0,0,0,0.2)", Expect::Both},
    {"red 2px 2px", Expect::Both},
    {"2px 2px 4px -1px inset black", Expect::Both},
    {"1in 1pt", Expect::Both},
    {"1px 1px red, inset 0 0 2px blue", Expect::Both},
    {"currentcolor 1px 1px", Expect::Both},
    {"1px 1px 0 0", Expect::Both},
    {"inset 0 0 0 1px hsl(200 50% 50% / 0.5)", Expect::Both},
    {"none", Expect::Both},
    {"2px 2px -3px", Expect::Neither},
    {"1em 1em red", Expect::OnlyChromium},
    {"10% 0 red", Expect::Neither},
    {"1px", Expect::Neither},
    {"1px 2px 3px 4px 5px", Expect::Neither},
};

// Longhands Chromium resets with a shorthand that a node's style does not hold.
const std::map<std::string, std::set<std::string>> kChromiumOnly = {
    {"border", {"border-image-source", "border-image-slice", "border-image-width", "border-image-outset",
                "border-image-repeat"}},
    {"font", {"font-variant-ligatures", "font-variant-caps", "font-variant-numeric", "font-variant-east-asian",
              "font-variant-alternates", "font-variant-position", "font-variant-emoji", "font-stretch",
              "font-optical-sizing", "font-size-adjust", "font-kerning", "font-feature-settings",
              "font-variation-settings", "font-language-override"}},
    {"background", {"background-position-x", "background-position-y", "background-size", "background-repeat",
                    "background-attachment", "background-origin", "background-clip"}},
    {"text-decoration", {"text-decoration-thickness", "text-decoration-style"}},
};

// Unlike the two case tables, these are looked up by name in the answer. A shorthand without an
// entry in kChromiumOnly must expand to exactly the same longhands on both sides.
const char* const kShorthands[] = {
    "margin", "padding", "inset", "border", "border-top", "border-right", "border-bottom", "border-left",
    "border-width", "border-style", "border-color", "border-radius", "gap", "grid-gap", "overflow", "flex",
    "flex-flow", "place-content", "place-items", "place-self", "font", "background", "text-decoration",
};

// Runs the browser once for the whole program.
const json& chromium() {
    // A function-local static is initialised on the first call only, so whichever test runs first
    // pays for the browser and the later ones read the stored answer.
    static const json answer = [] {
        json request;
        // push_back on a missing key creates the array, and its order is the contract: element i
        // of the answer belongs to row i of the table.
        for (const auto& c : kGradients) request["background_image"].push_back(c.text);
        for (const auto& c : kShadows) request["box_shadow"].push_back(c.text);
        for (const char* s : kShorthands) request["shorthands"].push_back(s);

        std::string out = oracle::run_node(OLVIK_CSS_ORACLE_SCRIPT, request.dump());
        // With exceptions turned off, output that is not JSON becomes a discarded value instead of
        // a throw. is_object() is false for it, which is what each test asserts before it reads
        // anything.
        return json::parse(out, nullptr, false);
    }();
    return answer;
}

// Checks each side against the row separately, then returns whether both really accepted, not
// whether the row was met. For an OnlyOurs row such as 'to top bottom' ours should be true and
// Chromium's false, so the result is false and the caller skips the values. The checks are
// EXPECTs, so one wrong row does not end the loop over the rest.
bool check_acceptance(const Case& c, bool ours, bool theirs) {
    bool want_ours = c.expect == Expect::Both || c.expect == Expect::OnlyOurs;
    bool want_theirs = c.expect == Expect::Both || c.expect == Expect::OnlyChromium;
    EXPECT_EQ(ours, want_ours) << "ours, " << c.text;
    EXPECT_EQ(theirs, want_theirs) << "Chromium, " << c.text;
    return ours && theirs;
}

// Our channels run from 0 to 1 and Chromium's from 0 to 255, with alpha from 0 to 1 on both sides.
// The ASSERT leaves only this helper; the calling test carries on with its next check.
void expect_color(const Color& ours, const json& theirs, const std::string& where) {
    ASSERT_TRUE(theirs.is_array()) << where;
    const float channels[3] = {ours.r, ours.g, ours.b};
    for (int i = 0; i < 3; ++i) {
        // Channels must be equal after rounding to whole 8-bit steps: 0.2 becomes 51.
        EXPECT_EQ(std::lround(channels[i] * 255.0f), theirs[i].get<long>()) << where << " channel " << i;
    }
    // The tolerance is about half of one 8-bit alpha step (1/255 is roughly 0.0039), so alpha that
    // was rounded to eight bits on one side still matches.
    EXPECT_NEAR(ours.a, theirs[3].get<double>(), 0.002) << where << " alpha";
}

// Gives the stops of whichever alternative the layer holds. The result refers into the layer, so
// it is valid only as long as the layer is.
const std::vector<ColorStop>& stops_of(const BgImage& layer) {
    return std::visit(
        [](const auto& g) -> const std::vector<ColorStop>& {
            // Decided at compile time for each alternative: one without a stops member takes the
            // other branch, so the visitor needs no list of gradient types.
            if constexpr (requires { g.stops; }) {
                return g.stops;
            } else {
                // Static because a reference to it is returned; a plain local would be gone by the
                // time the caller reads it.
                static const std::vector<ColorStop> none;
                return none;
            }
        },
        layer.layer);
}

// Two kinds of absence are kept apart: nullptr means the layer is not one of the three gradients,
// while a pointer to an empty optional means a gradient written without an interpolation.
const std::optional<std::string>* interp_of(const BgImage& layer) {
    if (const auto* g = std::get_if<BgImage::Linear>(&layer.layer)) return &g->interp;
    if (const auto* g = std::get_if<BgImage::Radial>(&layer.layer)) return &g->interp;
    if (const auto* g = std::get_if<BgImage::Conic>(&layer.layer)) return &g->interp;
    return nullptr;
}

// Compares a centre axis by axis. When Chromium reports no position, ours must equal a
// default-constructed PositionFraction, so an omitted centre and our default have to be the same
// value.
void expect_position(const PositionFraction& ours, const json& theirs, const std::string& where) {
    if (!theirs.is_array()) {
        EXPECT_EQ(ours, PositionFraction{}) << where;
        return;
    }
    // A length (null on Chromium's side) is held as that length, its fraction 0.
    const std::optional<Dim>* lengths[2] = {&ours.x_length, &ours.y_length};
    const float fractions[2] = {ours.x, ours.y};
    for (int i = 0; i < 2; ++i) {
        // For 'at 10px 20%' the x axis takes the length branch (x_length set, x equal to 0), while
        // the y axis must have no length and match Chromium's number.
        if (theirs[i].is_number()) {
            EXPECT_FALSE(lengths[i]->has_value()) << where;
            EXPECT_NEAR(fractions[i], theirs[i].get<float>(), 1e-4) << where;
        } else {
            EXPECT_TRUE(lengths[i]->has_value()) << where;
            EXPECT_EQ(fractions[i], 0.0f) << where;
        }
    }
}

// Compares one layer with its counterpart. None and Url layers are settled first and return, since
// they have no stops or interpolation; a gradient goes on through its name, its own geometry, the
// interpolation and then the stops. The ASSERTs end only this layer's comparison.
void compare_layer(const BgImage& ours, const json& theirs, const std::string& where) {
    std::string name = theirs["name"].get<std::string>();
    if (std::holds_alternative<BgImage::None>(ours.layer)) {
        EXPECT_EQ(name, "none") << where;
        return;
    }
    if (std::holds_alternative<BgImage::Url>(ours.layer)) {
        EXPECT_EQ(name, "url") << where;
        EXPECT_EQ(theirs["url"].get<std::string>(), ours.to_css()) << where;
        return;
    }
    std::string our_name = ours.to_css();
    // The function name is everything before the first parenthesis, so 'repeating-linear-gradient'
    // is compared whole and a lost 'repeating-' prefix shows up here.
    our_name = our_name.substr(0, our_name.find('('));
    EXPECT_EQ(our_name, name) << where;

    if (const auto* g = std::get_if<BgImage::Linear>(&ours.layer)) {
        const auto* to = std::get_if<GradientDirection::To>(&g->direction.value);
        if (to && !theirs.contains("sides")) {
            // Chromium writes a single side as its angle: 'to bottom' is the default 180deg.
            ASSERT_TRUE(to->right.has_value() != to->bottom.has_value()) << where;
            // Angles run clockwise from the top: top 0, right 90, bottom 180, left 270. The
            // assertion above requires exactly one axis to be set, because a corner has no fixed
            // angle; its angle depends on the shape of the box.
            double deg = to->bottom ? (*to->bottom ? 180 : 0) : (*to->right ? 90 : 270);
            EXPECT_NEAR(deg, theirs["angle"].get<double>(), 0.01) << where;
        } else if (to) {
            // Collected as sets because the order of the words carries no meaning: 'to right top'
            // and 'to top right' are the same corner.
            std::set<std::string> sides;
            if (to->right) sides.insert(*to->right ? "right" : "left");
            if (to->bottom) sides.insert(*to->bottom ? "bottom" : "top");
            ASSERT_TRUE(theirs.contains("sides")) << where;
            auto their_sides = theirs["sides"].get<std::vector<std::string>>();
            EXPECT_EQ(sides, std::set<std::string>(their_sides.begin(), their_sides.end())) << where;
        } else {
            ASSERT_TRUE(theirs.contains("angle") && theirs["angle"].is_number()) << where;
            // Both sides are in degrees here, whatever unit was written: 0.25turn and 100grad are
            // both 90.
            EXPECT_NEAR(std::get<GradientDirection::Angle>(g->direction.value).deg, theirs["angle"].get<double>(), 0.01)
                << where;
        }
    } else if (const auto* g = std::get_if<BgImage::Radial>(&ours.layer)) {
        EXPECT_EQ(g->circle, theirs["circle"].get<bool>()) << where;
        expect_position(g->position, theirs.value("position", json()), where);
        // The size as written, the default extent left out on both sides.
        std::vector<std::string> size;
        // Explicit radii take precedence over the extent keyword. 'circle 20px' has no second
        // radius and gives one word, '50px 30px' gives two.
        if (g->radii) {
            size.push_back(g->radii->x.to_css());
            if (g->radii->y) size.push_back(g->radii->y->to_css());
        } else if (g->extent != RadialExtent::FarthestCorner) {
            // Indexed by the numeric value of RadialExtent, so the words must stay in the order of
            // its enumerators.
            static const char* kExtents[] = {"closest-side", "farthest-side", "closest-corner", "farthest-corner"};
            size.push_back(kExtents[std::size_t(g->extent)]);
        }
        std::vector<std::string> their_size;
        for (const auto& word : theirs.value("size", json::array())) {
            // The default is dropped here just as it is on our side, so 'circle farthest-corner at
            // 30% 40%' leaves two empty lists whether or not Chromium prints the keyword.
            if (word != "farthest-corner") their_size.push_back(word.get<std::string>());
        }
        EXPECT_EQ(size, their_size) << where;
    } else if (const auto* g = std::get_if<BgImage::Conic>(&ours.layer)) {
        EXPECT_NEAR(g->from, theirs["from"].get<double>(), 0.01) << where;
        expect_position(g->position, theirs.value("position", json()), where);
    }

    const auto* interp = interp_of(ours);
    // The first test is for the pointer, the second for the optional; without either the text
    // stays empty, which equals a missing 'interp' on Chromium's side.
    std::string our_interp = interp && *interp ? **interp : std::string();
    if (our_interp == "srgb") our_interp.clear();
    EXPECT_EQ(our_interp, theirs.value("interp", std::string())) << where;

    // Chromium prints a stop with two positions as two stops, as we hold it.
    const auto& stops = stops_of(ours);
    const json& their_stops = theirs["stops"];
    // Must be fatal, because the loop below indexes Chromium's stops by our count.
    ASSERT_EQ(stops.size(), their_stops.size()) << where;
    bool conic = std::holds_alternative<BgImage::Conic>(ours.layer);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        std::string at = where + " stop " + std::to_string(i);
        expect_color(stops[i].color, their_stops[i]["color"], at + " (" + their_stops[i]["color_text"].get<std::string>() + ")");
        auto positions = their_stops[i]["positions"].get<std::vector<std::string>>();
        // Each stop has one position or none: 'red 0% 50%' is already two stops with one position
        // each. The check also guards the read of positions[0] below.
        ASSERT_EQ(positions.size(), stops[i].pos ? 1u : 0u) << at;
        if (!stops[i].pos) continue;
        const std::string& pos = positions[0];
        if (conic && pos.ends_with("deg")) {
            ASSERT_TRUE(stops[i].pos->is(Dim::Kind::Pct)) << at;
            // One percent of a turn is 3.6 degrees, so 90deg is 25% and 400grad, which is 360deg,
            // is 100%. The tolerance is half a unit in the third decimal, the most that rounding
            // to three decimals can add.
            EXPECT_NEAR(stops[i].pos->number(), std::stod(pos) / 3.6, 0.0005) << at;
        } else if ((stops[i].pos->is(Dim::Kind::Em) || stops[i].pos->is(Dim::Kind::Rem)) && pos.ends_with("px")) {
            // 2em has to match 32px and 3rem 48px, as both units resolve against the 16px font.
            EXPECT_NEAR(stops[i].pos->number() * 16.0, std::stod(pos), 0.001) << at;
        } else {
            // Other positions are compared as text, so our to_css must spell them as Chromium
            // does, including 'calc(100% - 10px)'.
            EXPECT_EQ(stops[i].pos->to_css(), pos) << at;
        }
    }
}

// Gives a failed browser run a message of its own. A failure here does not stop the other tests,
// so each of them checks the answer again.
TEST(CssValuesOracle, ChromiumAnswered) {
    ASSERT_TRUE(chromium().is_object()) << "the Chromium oracle script gave no JSON";
}

// Parses each row with our parser and pairs it with Chromium's answer by index. Layers are
// compared in written order, so 'url(a.png), linear-gradient(red, blue)' is two separate
// comparisons.
TEST(CssValuesOracle, Gradients) {
    const json& answer = chromium();
    ASSERT_TRUE(answer.is_object());
    for (std::size_t i = 0; i < std::size(kGradients); ++i) {
        const Case& c = kGradients[i];
        const json& theirs = answer["background_image"][i];
        auto ours = BgImages::parse_css(c.text);
        if (!check_acceptance(c, ours.ok(), theirs["accepted"].get<bool>())) continue;
        const json& layers = theirs["layers"];
        // Equal counts are required before the loop, which indexes our layers by Chromium's count.
        ASSERT_EQ(ours->layers.size(), layers.size()) << c.text << " / " << theirs["computed"];
        for (std::size_t l = 0; l < layers.size(); ++l) {
            compare_layer(ours->layers[l], layers[l], std::string(c.text) + " / " + theirs["computed"].get<std::string>());
        }
    }
}

// Follows the same steps as the gradient test: acceptance first, then the number of shadows, then
// each shadow in written order.
TEST(CssValuesOracle, Shadows) {
    const json& answer = chromium();
    ASSERT_TRUE(answer.is_object());
    for (std::size_t i = 0; i < std::size(kShadows); ++i) {
        const Case& c = kShadows[i];
        const json& theirs = answer["box_shadow"][i];
        auto ours = Shadows::parse_css(c.text);
        if (!check_acceptance(c, ours.ok(), theirs["accepted"].get<bool>())) continue;
        const json& list = theirs["shadows"];
        std::string where = std::string(c.text) + " / " + theirs["computed"].get<std::string>();
        ASSERT_EQ(ours->shadows.size(), list.size()) << where;
        for (std::size_t s = 0; s < list.size(); ++s) {
            const Shadow& shadow = ours->shadows[s];
            auto lengths = list[s]["lengths"].get<std::vector<double>>();
            // Chromium's computed shadow spells out all four lengths, so 'red 2px 2px' is compared
            // as 2, 2, 0, 0 and our omitted blur and spread must be 0.
            ASSERT_EQ(lengths.size(), 4u) << where;
            const float mine[4] = {shadow.x, shadow.y, shadow.blur, shadow.spread};
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(mine[k], lengths[k], 0.01) << where << " length " << k;
            EXPECT_EQ(shadow.inset, list[s]["inset"].get<bool>()) << where;
            // Without a colour Chromium computes the element's text colour, rgb(1, 2, 3).
            expect_color(shadow.color.value_or(Color{1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}), list[s]["color"], where);
        }
    }
}

// Starts from Chromium's longhands and strikes out ours one by one; what remains is what only
// Chromium sets.
TEST(CssValuesOracle, ShorthandLonghands) {
    const json& answer = chromium();
    ASSERT_TRUE(answer.is_object());
    for (const char* name : kShorthands) {
        auto theirs = answer["shorthands"][name].get<std::vector<std::string>>();
        auto ours = shorthand_longhands(name);
        std::set<std::string> extra(theirs.begin(), theirs.end());
        for (const auto& longhand : ours) {
            // erase returns 0 both for a longhand Chromium does not set and for one that we list
            // twice, so either fails here.
            EXPECT_EQ(extra.erase(longhand), 1u) << name << ": Chromium does not set " << longhand;
        }
        auto listed = kChromiumOnly.find(name);
        // The remainder must equal the listed set exactly. An entry in kChromiumOnly that Chromium
        // does not reset fails just as an unlisted longhand does, so the table cannot go stale
        // unnoticed.
        EXPECT_EQ(extra, listed == kChromiumOnly.end() ? std::set<std::string>() : listed->second) << name;
    }
}

}  // namespace
