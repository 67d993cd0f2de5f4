// Oracle: whole pages imported at 1440 by 900 against Chromium's getComputedStyle. For every element,
// the value a property takes on its node (its own style, else, for an inherited property, the nearest
// ancestor node's, else what the design engine gives the tag) equals Chromium's computed value after
// normalising: colours as sRGB, lengths as pixels (em against the element's font size). Seeded pages
// of nested block elements with sheets and inline styles, and one page built by the Tailwind CSS v4
// browser build (Chromium is served the npm package's file).
//
// Deliberate differences, kept out of the generated pages: tables become grids, form controls drawn
// substitutes, and pseudo-elements spans or nodes, so none of them is generated; inline elements
// become spans of their paragraph rather than nodes, so only block elements carry ids; `p` is left
// out and headings hold no elements, whose implied end tags the import's parser does not reproduce;
// shorthands are expanded leniently, so none holds a CSS-wide keyword.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "design-core/color/color.h"
#include "design-core/import/import.h"
#include "design-core/import/property_defaults.h"

namespace {

using nlohmann::json;
using namespace design_core;

const std::vector<std::string> PROPS = {"color",      "background-color", "font-size",        "font-weight",
                                        "font-style", "text-align",       "margin-top",       "padding-left",
                                        "opacity",    "border-top-style", "border-top-width", "border-top-color"};

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <std::size_t N>
    std::string one(const char* const (&options)[N]) {
        return options[pick(static_cast<int>(N))];
    }

    std::string declarations() {
        static const char* const colours[] = {"red", "#336699", "rgb(10, 200, 30)", "navy", "inherit", "currentcolor"};
        std::string out;
        for (int i = 0, n = pick(4); i < n; ++i) {
            switch (pick(10)) {
                case 0: out += "color: " + one(colours) + ";"; break;
                case 1: out += "background-color: " + one(colours) + ";"; break;
                case 2: out += "font-size: " + std::to_string(10 + pick(20)) + "px;"; break;
                case 3: out += std::string("font-weight: ") + (pick(2) ? "700" : "300") + ";"; break;
                case 4: out += "font-style: italic;"; break;
                case 5: out += std::string("text-align: ") + (pick(2) ? "center" : "right") + ";"; break;
                case 6: out += "margin-top: " + std::to_string(pick(30)) + "px;"; break;
                case 7: out += "padding-left: " + std::to_string(pick(30)) + "px;"; break;
                case 8: out += "opacity: 0.5;"; break;
                default: {
                    // A CSS-wide keyword inside a shorthand makes it invalid, which the import's lenient
                    // expansion does not check.
                    std::string colour = one(colours);
                    if (colour == "inherit") colour = "teal";
                    out += "border-top: " + std::to_string(1 + pick(4)) + "px solid " + colour + ";";
                    break;
                }
            }
        }
        return out;
    }

    std::string element(int depth, int& id, std::vector<std::string>& ids) {
        static const char* const tags[] = {"div", "section", "article", "ul", "li", "h2", "blockquote"};
        const std::string tag = one(tags);
        const std::string name = "e" + std::to_string(id++);
        ids.push_back(name);
        std::string out = "<" + tag + " id=\"" + name + "\" class=\"k" + std::to_string(pick(4)) + "\"";
        if (pick(2)) out += " style=\"" + declarations() + "\"";
        out += ">";
        // A heading's start tag closes an open heading in the HTML Standard's tree construction, which
        // the import's parser does not reproduce: headings hold text only.
        if (depth >= 3 || pick(3) == 0 || tag == "h2") {
            out += "text " + name;
        } else {
            for (int i = 0, n = 1 + pick(3); i < n; ++i) out += element(depth + 1, id, ids);
        }
        return out + "</" + tag + ">";
    }

    std::pair<std::string, std::vector<std::string>> page() {
        std::string sheet;
        for (int k = 0; k < 4; ++k) sheet += ".k" + std::to_string(k) + " { " + declarations() + " }\n";
        std::vector<std::string> ids;
        int id = 0;
        std::string body;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) body += element(0, id, ids);
        return {"<!doctype html><html><head><style>" + sheet + "</style></head><body style=\"" + declarations() +
                    "\">" + body + "</body></html>",
                ids};
    }

  private:
    std::mt19937 rng_;
};

const std::string TAILWIND_PAGE =
    "<!doctype html><html><head><script src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script></head>"
    "<body><div id=\"t0\" class=\"p-4 text-red-500 bg-blue-100 font-bold\"><div id=\"t1\" class=\"mt-2 italic "
    "text-center\">one</div><section id=\"t2\" class=\"border-t-2 border-green-600 pl-3 opacity-50 text-sm\">two"
    "</section></div><ul id=\"t3\" class=\"mt-6 text-lg font-light\"><li id=\"t4\" class=\"pl-8\">three</li></ul>"
    "</body></html>";

std::optional<float> px_of(const std::string& text, float em) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    const std::string u = end;
    if (u == "px" || u.empty()) return v;
    if (u == "em") return v * em;
    if (u == "rem") return v * 16;
    return std::nullopt;
}

// The values a node's properties take: own, inherited from the nearest ancestor node, or the engine's.
struct Effective {
    std::map<std::string, std::string> values;
    std::map<std::string, bool> own;  // the properties the node's own style sets
    std::string theirs_width;         // Chromium's border-top-width, for the style's comparison
    float font_size = 16;
};

void walk(const ParsedNode& node, const Effective& parent, std::map<std::string, Effective>& out) {
    Effective here;
    for (const std::string& p : PROPS) {
        if (auto own = node.style.get(p)) {
            here.values[p] = *own;
            here.own[p] = true;
        } else if (import::inherits(p) && parent.values.count(p)) {
            here.values[p] = parent.values.at(p);
        } else if (auto base = import::engine_baseline(node.tag, p); base && *base != "inherit") {
            here.values[p] = *base;
        } else {
            here.values[p] = std::string(import::initial_value(p));
        }
    }
    // An inherited size is the parent's computed one; a size of the node's own is against the parent's.
    auto own_size = node.style.get("font-size");
    if (!own_size) {
        if (auto base = import::engine_baseline(node.tag, "font-size"); base && *base != "inherit") own_size = *base;
    }
    here.font_size = own_size ? px_of(*own_size, parent.font_size).value_or(parent.font_size) : parent.font_size;
    for (const auto& [name, value] : node.attributes) {
        if (name == "id") out[value] = here;
    }
    if (const auto* kids = std::get_if<ParsedContent::Children>(&node.content.payload)) {
        for (const ParsedNode& child : kids->nodes) walk(child, here, out);
    }
}

// The two values as they compare.
std::pair<std::string, std::string> normalised(const std::string& property, std::string ours, std::string theirs,
                                               const Effective& e) {
    if (property.find("color") != std::string::npos) {
        if (ours == "currentcolor") ours = e.values.at("color");
        auto a = Color::parse(ours), b = Color::parse(theirs);
        const auto hex = [](const Color& c) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                          int(std::lround(c.b * 255)), int(std::lround(c.a * 100)));
            return std::string(buf);
        };
        return {a ? hex(*a) : ours, b ? hex(*b) : theirs};
    }
    if (property == "font-weight" && ours == "bold") ours = "700";
    if (property == "font-weight" && ours == "normal") ours = "400";
    // The engine draws no border without a width of its own, whatever the style; a border of width 0
    // compares as none.
    const auto zero_width = [&](const std::string& width) { return px_of(width, e.font_size).value_or(0) == 0; };
    if (property == "border-top-width" && (e.values.at("border-top-style") == "none" || !e.own.count("border-top-width")))
        ours = e.own.count("border-top-width") && e.values.at("border-top-style") != "none" ? ours : "0px";
    if (property == "border-top-style") {
        if (!e.own.count("border-top-width") || zero_width(e.values.at("border-top-width"))) ours = "none";
        if (zero_width(e.theirs_width)) theirs = "none";
    }
    if (property == "font-size" || property == "margin-top" || property == "padding-left" ||
        property == "border-top-width") {
        auto a = property == "font-size" ? std::optional<float>(e.font_size) : px_of(ours, e.font_size);
        auto b = px_of(theirs, e.font_size);
        if (a && b) {
            char x[32], y[32];
            std::snprintf(x, sizeof x, "%.1f", *a);
            std::snprintf(y, sizeof y, "%.1f", *b);
            return {x, y};
        }
    }
    if (property == "text-align" && ours == "start") ours = "start";
    return {ours, theirs};
}

}  // namespace

TEST(ImportPageOracle, NodeStylesEqualChromiumsComputedValues) {
    Generator gen(45);
    json pages = json::array();
    std::vector<std::string> htmls;
    for (int i = 0; i < 12; ++i) {
        auto [html, ids] = gen.page();
        htmls.push_back(html);
        pages.push_back({{"html", html}, {"ids", ids}});
    }
    htmls.push_back(TAILWIND_PAGE);
    pages.push_back({{"html", TAILWIND_PAGE}, {"ids", {"t0", "t1", "t2", "t3", "t4"}}});

    const std::string output = oracle::run_node(
        OLVIK_IMPORT_PAGE_ORACLE_SCRIPT,
        json{{"props", PROPS}, {"tailwind", OLVIK_TAILWIND_BROWSER_BUILD}, {"pages", pages}}.dump());
    ASSERT_FALSE(output.empty()) << "the Chromium script failed";
    const json chromium = json::parse(output);
    ASSERT_EQ(chromium.size(), htmls.size());

    int compared = 0;
    for (std::size_t p = 0; p < htmls.size(); ++p) {
        import::ImportOptions options;
        options.page_import = true;
        import::Imported imported = import::import(htmls[p], options);
        std::map<std::string, Effective> by_id;
        Effective top;
        for (const ParsedNode& node : imported.nodes) walk(node, top, by_id);
        for (const auto& [id, values] : chromium[p].items()) {
            ASSERT_TRUE(by_id.count(id)) << "no node for " << id << " in page " << p;
            Effective& e = by_id.at(id);
            e.theirs_width = values["border-top-width"].get<std::string>();
            for (const std::string& property : PROPS) {
                auto [ours, theirs] = normalised(property, e.values.at(property), values[property].get<std::string>(), e);
                EXPECT_EQ(ours, theirs) << "page " << p << ", " << id << ", " << property << (std::getenv("OLVIK_ORACLE_DUMP") ? htmls[p] : "");
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 1000);
}
