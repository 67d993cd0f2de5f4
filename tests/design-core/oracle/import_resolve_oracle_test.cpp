// Oracle: the cascade's resolved values of whole pages against Chromium's getComputedStyle, on seeded
// pages of nested elements with ids, classes, cascade layers, !important, inline styles, var(), the
// CSS-wide keywords, currentcolor, relative weights and keyword sizes, lengths in px only. A value the
// cascade leaves as "inherit" (or does not hold, for an inherited property) is taken from the nearest
// ancestor; colours are compared as sRGB, lengths and font sizes as px numbers worked out from the
// texts the cascade keeps.
//
// Deliberate differences, kept out of the generated cases: "revert" and "revert-layer" act as "unset"
// (no rolling back to the user-agent origin or an earlier layer); font-weight "initial" keeps the
// parent's weight for the relative weights below it; bolder above 900 gives 900 (the weight table stops
// there); values stay text, so lengths and font sizes are worked out here from the texts, and border
// widths are compared as 0px where the border style is none or hidden (a computed-value rule left to
// the later stages). The pages use no `p`, whose implied end tags before blocks the import's parser
// does not reproduce.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "../resolved_page.h"
#include "design-core/color/color.h"
#include "design-core/css/value.h"
#include "design-core/import/property_defaults.h"

namespace {

using nlohmann::json;
using namespace design_core;
using namespace design_core::import;

const std::vector<std::string> PROPS = {
    "color",        "background-color", "border-top-color", "border-top-style", "border-top-width",
    "margin-top",   "padding-left",     "font-weight",      "font-size",        "opacity",
    "font-style",   "visibility",       "text-align",
};

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <std::size_t N>
    std::string one(const char* const (&options)[N]) {
        return options[pick(static_cast<int>(N))];
    }

    std::string colour() {
        static const char* const c[] = {"red", "#336699", "rgb(10, 200, 30)", "currentcolor", "CurrentColor",
                                        "inherit", "unset", "var(--c0)", "var(--c1)", "var(--nope, teal)",
                                        "var(--nope)", "navy"};
        return one(c);
    }
    std::string px() { return std::to_string(pick(9)) + "px"; }

    // One declaration of a random property.
    std::string declaration() {
        static const char* const weights[] = {"bold", "normal", "bolder", "lighter", "100", "300", "600",
                                              "900", "inherit", "var(--w)"};
        static const char* const sizes[] = {"small", "large", "x-small", "xx-large", "larger", "smaller",
                                            "13px", "20px", "inherit", "unset", "var(--s)"};
        static const char* const styles[] = {"solid", "dashed", "none", "inherit", "initial", "unset"};
        static const char* const lengths[] = {"inherit", "initial", "var(--l)", "var(--nope)", "unset"};
        switch (pick(14)) {
            case 0: return "color: " + colour();
            case 1: return "background-color: " + colour();
            case 2: return "border-top-color: " + colour();
            case 3: return "border-top-style: " + one(styles);
            case 4: return "border-top-width: " + (pick(2) ? px() : one(lengths));
            case 5: return "margin-top: " + (pick(2) ? px() : one(lengths));
            case 6: return "padding-left: " + (pick(2) ? px() : one(lengths));
            case 7: return "font-weight: " + one(weights);
            case 8: return "font-size: " + one(sizes);
            case 9: return std::string("opacity: ") + (pick(2) ? "0.5" : pick(2) ? "inherit" : "initial");
            case 10: return std::string("font-style: ") + (pick(2) ? "italic" : pick(2) ? "INHERIT" : "normal");
            case 11: return std::string("visibility: ") + (pick(2) ? "hidden" : "visible");
            case 12: return std::string("margin: ") + (pick(2) ? "var(--m)" : px() + " " + px());
            default: return std::string("text-align: ") + (pick(2) ? "center" : pick(2) ? "right" : "inherit");
        }
    }
    std::string block(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += declaration() + (pick(6) == 0 ? " !important; " : "; ");
        return out;
    }

    struct Page {
        std::string html;
        std::vector<std::string> ids;
    };
    Page make() {
        static const char* const tags[] = {"div", "section", "span", "b", "small", "strong", "em", "article"};
        Page page;
        std::string css = ":root { --c0: #aa0000; --c1: currentcolor; --w: bolder; --s: larger; --l: 7px; "
                          "--m: 3px 5px; }\n@layer low, high;\n";
        for (int i = 0; i < 6; ++i) {
            std::string rule = ".k" + std::to_string(i) + " { " + block(1 + pick(3)) + "}\n";
            int where = pick(3);
            css += where == 0 ? rule : "@layer " + std::string(where == 1 ? "low" : "high") + " { " + rule + "}\n";
        }
        std::string body;
        std::function<void(int)> element = [&](int depth) {
            std::string id = "e" + std::to_string(page.ids.size());
            page.ids.push_back(id);
            std::string tag = one(tags);
            if (pick(3) == 0) css += "#" + id + " { " + block(1 + pick(2)) + "}\n";
            body += "<" + tag + " id=\"" + id + "\" class=\"k" + std::to_string(pick(6)) + " k" +
                    std::to_string(pick(6)) + "\"";
            if (pick(3) == 0) body += " style=\"" + block(1 + pick(2)) + "\"";
            body += ">";
            if (depth < 4) {
                for (int n = 1 + pick(2); n > 0; --n) element(depth + 1);
            }
            body += "</" + tag + ">";
        };
        for (int n = 0; n < 3; ++n) element(0);
        page.html = "<!doctype html><html><head><style>" + css + "</style></head><body>" + body + "</body></html>";
        return page;
    }

  private:
    std::mt19937 rng_;
};

// What the page gives one element's property, walking up for inherited values.
struct Values {
    const fixture::ResolvedPage& page;

    std::optional<NodeIndex> parent(NodeIndex at) const {
        if (at == page.root) return std::nullopt;
        return *page.node(at).parent;
    }
    // The text the cascade leaves the element, with "inherit" and absence resolved.
    std::string text(NodeIndex at, const std::string& property) const {
        const auto& props = page.resolved[at]->props;
        auto it = props.find(property);
        if (it == props.end() || it->second == "inherit") {
            bool up = it != props.end() || inherits(property);
            if (up && parent(at)) return text(*parent(at), property);
            return std::string(initial_value(property));
        }
        if (it->second == "initial") return std::string(initial_value(property));
        return it->second;
    }
    double font_px(NodeIndex at) const {
        double parent_px = parent(at) ? font_px(*parent(at)) : 16.0;
        const auto& props = page.resolved[at]->props;
        auto it = props.find("font-size");
        if (it == props.end() || it->second == "inherit") return parent_px;
        return length_px(it->second == "initial" ? "16px" : it->second, parent_px).value_or(-1);
    }
    static std::optional<double> length_px(std::string_view text, double em) {
        for (auto [unit, scale] : {std::pair{"px", 1.0}, {"em", em}, {"%", em / 100}}) {
            if (!text.ends_with(unit)) continue;
            auto n = parse_decimal(text.substr(0, text.size() - std::string_view(unit).size()));
            return n ? std::optional<double>(*n * scale) : std::nullopt;
        }
        if (text == "medium") return 3.0;
        if (text == "0") return 0.0;
        return std::nullopt;
    }
    std::string colour(std::string text, NodeIndex at) const {
        if (ascii_lower(text) == "currentcolor") text = page.resolved[at]->inherit.color;
        auto c = Color::parse(text);
        return c ? c.value().to_css() : "unparsed " + text;
    }
};

std::string chromium_colour(const std::string& text) {
    auto c = Color::parse(text);
    return c ? c.value().to_css() : "unparsed " + text;
}

TEST(ImportResolveOracle, MatchesChromium) {
    Generator gen(20261217);
    std::vector<Generator::Page> pages;
    for (int i = 0; i < 40; ++i) pages.push_back(gen.make());
    json input = {{"props", PROPS}, {"pages", json::array()}};
    for (const auto& p : pages) input["pages"].push_back({{"html", p.html}, {"ids", p.ids}});
    std::string output = design_core::oracle::run_node(OLVIK_RESOLVE_ORACLE_SCRIPT, input.dump());
    ASSERT_FALSE(output.empty()) << "the Chromium oracle did not run";
    json chromium = json::parse(output);
    ASSERT_EQ(chromium.size(), pages.size());

    int compared = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto page = fixture::ResolvedPage::of(pages[i].html, true, false);
        ASSERT_TRUE(page);
        Values values{*page};
        for (NodeIndex at : page->elements) {
            auto id = page->attr(at, "id");
            if (!id) continue;
            const json& theirs = chromium[i][std::string(*id)];
            SCOPED_TRACE("page " + std::to_string(i) + " #" + std::string(*id) + "\n" + pages[i].html);
            for (const std::string& property : PROPS) {
                std::string expected = theirs[property].get<std::string>();
                std::string ours = values.text(at, property);
                if (property == "color") {
                    EXPECT_EQ(values.colour(page->resolved[at]->inherit.color, at), chromium_colour(expected));
                } else if (property.ends_with("color")) {
                    EXPECT_EQ(values.colour(ours, at), chromium_colour(expected)) << property;
                } else if (property == "font-weight") {
                    EXPECT_EQ(std::to_string(page->resolved[at]->inherit.weight), expected);
                } else if (property == "font-size") {
                    EXPECT_NEAR(values.font_px(at), *Values::length_px(expected, 0), 0.02) << property;
                } else if (property == "border-top-width" || property == "margin-top" || property == "padding-left") {
                    std::string border_style = values.text(at, "border-top-style");
                    auto px = Values::length_px(ours, values.font_px(at));
                    if (property == "border-top-width" && (border_style == "none" || border_style == "hidden"))
                        px = 0.0;
                    ASSERT_TRUE(px) << property << ": " << ours;
                    EXPECT_NEAR(*px, *Values::length_px(expected, 0), 0.02) << property << ": " << ours;
                } else if (property == "opacity") {
                    EXPECT_EQ(parse_decimal(ours), parse_decimal(expected)) << property;
                } else {
                    EXPECT_EQ(ascii_lower(ours), expected) << property;
                }
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 2000);
}

}  // namespace
