// design-core-computed-oracle [FILE|FOLDER]... [--random N --seed S]: computed style against Chromium.
//
// Every fixture (an HTML fragment, read with tests/design-core/support/html_fragment.h; a folder gives
// its .html files) and every generated fragment is computed node by node along its parent chain, from
// `Inherited::initial("system-ui, sans-serif")` and the default environment (a 1440 × 900 viewport).
// The fragment is written back with a data-oracle-id on every element node and handed to headless
// Chromium under the stored HTML form's base style sheet (chromium_computed_styles.mjs); each element's
// getComputedStyle must agree with ours within 0.01 px: font-size, line-height (a number as its px
// value), letter-spacing, color, font-weight, font-style, text-align, white-space, text-transform,
// visibility, the used border widths and colours, padding, opacity and z-index.
//
// Deliberate differences, kept out of the generated fragments:
// - a border width below 1 px or with a fraction: Chromium snaps used border widths to device pixels;
//   we keep the declared width (border widths);
// - line-height keywords other than normal: we give the font size (line height);
// - `contain`: only the words layout and paint make a formatting root (formatting roots);
// - tags the base sheet leaves to the browser's defaults (th, mark, sub, u, fieldset, ...): our
//   user-agent table has no rule for them (user-agent style);
// - font sizes below 6 px: Chromium raises sizes computed from relative units to its minimum logical
//   font size; we do not clamp (font size);
// - text-transform of button, input, select and textarea: Chromium's own sheet sets none and the base
//   sheet does not give it back to inheritance, while ours inherits it (the inherited text properties).
//
// Ends with "N fixtures, M values compared, K fixtures differ from Chromium"; exits 1 when K > 0 and 2
// when the input or Chromium could not be read.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_run.h"
#include "design-core/compute/computed.h"
#include "html_fragment.h"
#include "html_write.h"

using namespace design_core;
using nlohmann::json;
using design_core::testing::escape_html;
using design_core::testing::rich_text_html;

namespace {

struct Fixture {
    std::string name;
    std::vector<ParsedNode> nodes;
};

std::string without_placeholders(std::string_view s) {
    std::string out(s);
    for (std::size_t at; (at = out.find("\xEF\xBF\xBC")) != std::string::npos;) out.erase(at, 3);
    return out;
}

// Writes the nodes back as HTML and computes them; `expected` gets one entry per element node.
void walk(const std::vector<ParsedNode>& nodes, const ParentContext& parent, std::string& html,
          std::vector<Computed>& expected) {
    const StyleEnv env{};
    for (const ParsedNode& n : nodes) {
        auto kind = static_cast<NodeKind>(n.content.payload.index());
        Computed c = compute(StyledNode{n.tag, kind, n.style}, parent, env);
        if (n.tag.empty()) {
            if (const auto* t = std::get_if<ParsedContent::Text>(&n.content.payload)) {
                html += rich_text_html(without_placeholders(t->text), n.spans);
            }
            continue;
        }
        std::string css = n.style.to_css();
        html += "<" + n.tag + " data-oracle-id=\"" + std::to_string(expected.size()) + "\"";
        if (!css.empty()) html += " style=\"" + escape_html(css, true) + "\"";
        expected.push_back(c);
        if (const auto* img = std::get_if<ParsedContent::Image>(&n.content.payload)) {
            html += " src=\"" + escape_html(img->src, true) + "\">";
            continue;
        }
        html += ">";
        if (n.tag == "input" || n.tag == "hr" || n.tag == "br") continue;
        if (const auto* t = std::get_if<ParsedContent::Text>(&n.content.payload)) {
            html += rich_text_html(t->text, n.spans);
        } else if (const auto* v = std::get_if<ParsedContent::Vector>(&n.content.payload)) {
            html += v->markup;
        } else if (const auto* kids = std::get_if<ParsedContent::Children>(&n.content.payload)) {
            walk(kids->nodes, ParentContext::of(c), html, expected);
        }
        html += "</" + n.tag + ">";
    }
}

std::optional<double> px_of(const std::string& s) {
    if (s == "normal") return 0.0;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return std::nullopt;
    std::string_view rest(end, s.data() + s.size() - end);
    if (!rest.empty() && rest != "px") return std::nullopt;
    return v;
}

// "rgb(r, g, b)" or "rgba(r, g, b, a)" as four numbers, channels 0..255.
std::optional<std::array<double, 4>> rgba_of(const std::string& s) {
    std::size_t open = s.find('(');
    if (open == std::string::npos) return std::nullopt;
    std::array<double, 4> v{0, 0, 0, 1};
    std::size_t i = open + 1;
    for (int k = 0; k < 4 && i < s.size(); ++k) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v[static_cast<std::size_t>(k)]);
        if (ec != std::errc()) return k >= 3 ? std::optional(v) : std::nullopt;
        i = static_cast<std::size_t>(end - s.data());
    }
    return v;
}

struct Comparison {
    std::size_t values = 0;
    std::vector<std::string> differences;

    void number(const std::string& what, double ours, const std::string& theirs) {
        ++values;
        auto t = px_of(theirs);
        if (!t || std::fabs(ours - *t) > 0.01) {
            differences.push_back(what + ": ours " + std::to_string(ours) + ", Chromium " + theirs);
        }
    }
    void text(const std::string& what, std::string_view ours, const std::string& theirs) {
        ++values;
        if (ours != theirs) differences.push_back(what + ": ours " + std::string(ours) + ", Chromium " + theirs);
    }
    void color(const std::string& what, const Color& ours, const std::string& theirs) {
        ++values;
        auto t = rgba_of(theirs);
        std::array<double, 4> o{ours.r * 255.0, ours.g * 255.0, ours.b * 255.0, ours.a};
        bool same = t.has_value();
        for (std::size_t i = 0; same && i < 3; ++i) same = std::fabs(o[i] - (*t)[i]) <= 0.5 + 1e-6;
        if (same) same = std::fabs(o[3] - (*t)[3]) <= 0.01;
        if (!same) differences.push_back(what + ": ours " + ours.to_css() + ", Chromium " + theirs);
    }
};

void compare(const Computed& c, const json& theirs, Comparison& out, const std::string& where) {
    auto get = [&](const char* p) { return theirs.value(p, std::string()); };
    auto w = [&](const char* p) { return where + " " + p; };
    const TextStyle& t = c.text;
    out.number(w("font-size"), t.font_size, get("font-size"));
    if (t.line_height.kind == TextLineHeight::Kind::Normal) {
        out.text(w("line-height"), "normal", get("line-height"));
    } else {
        double lh = t.line_height.kind == TextLineHeight::Kind::Multiple ? t.line_height.value * t.font_size
                                                                        : t.line_height.value;
        out.number(w("line-height"), lh, get("line-height"));
    }
    out.number(w("letter-spacing"), t.letter_spacing, get("letter-spacing"));
    out.color(w("color"), t.color, get("color"));
    out.text(w("font-weight"), std::to_string(t.font_weight), get("font-weight"));
    out.text(w("font-style"), t.font_style.keyword(), get("font-style"));
    out.text(w("text-align"), t.text_align.keyword(), get("text-align"));
    out.text(w("white-space"), t.white_space.keyword(), get("white-space"));
    out.text(w("text-transform"), t.text_transform.keyword(), get("text-transform"));
    out.text(w("visibility"), t.visible ? "visible" : "hidden or collapse",
             get("visibility") == "visible" ? "visible" : "hidden or collapse");
    static const char* const SIDES[] = {"top", "right", "bottom", "left"};
    const box_layout::LengthPercentage padding[] = {c.layout.padding.top, c.layout.padding.right,
                                                    c.layout.padding.bottom, c.layout.padding.left};
    for (std::size_t i = 0; i < 4; ++i) {
        std::string side = SIDES[i];
        out.number(where + " border-" + side + "-width", c.paint.border_widths[i],
                   theirs.value("border-" + side + "-width", std::string()));
        out.color(where + " border-" + side + "-color", c.paint.border_colors[i],
                  theirs.value("border-" + side + "-color", std::string()));
        if (padding[i].kind == box_layout::LengthPercentage::Kind::Length) {
            out.number(where + " padding-" + side, padding[i].value, theirs.value("padding-" + side, std::string()));
        }
    }
    out.number(w("opacity"), c.paint.opacity, get("opacity"));
    out.text(w("z-index"), c.paint.z_index ? std::to_string(*c.paint.z_index) : "auto", get("z-index"));
}

// ---- Generated fragments ----

class Generator {
  public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::string fragment() {
        std::string html;
        element(html, 0);
        return html;
    }

  private:
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    std::string num(double lo, double hi, int decimals) {
        double v = std::uniform_real_distribution<double>(lo, hi)(rng_);
        double scale = std::pow(10.0, decimals);
        return fmt_num(static_cast<float>(std::round(v * scale) / scale));
    }

    // NOTE: relative sizes never shrink and small (80%) is only a leaf, so that no size falls below
    // Chromium's minimum logical font size of 6 px.
    std::string font_size() {
        switch (below(9)) {
            case 0: return num(8, 40, 1) + "px";
            case 1: return num(1, 2.5, 2) + "em";
            case 2: return num(0.5, 2, 2) + "rem";
            case 3: return num(0.5, 2.5, 2) + "vw";
            case 4: return num(100, 200, 0) + "%";
            case 5: return "calc(" + num(1, 1.5, 2) + "em + " + num(1, 6, 0) + "px)";
            case 6: return "min(" + num(1, 3, 2) + "em, " + num(10, 40, 0) + "px)";
            case 7: return "max(" + num(0.5, 1.5, 2) + "rem, " + num(8, 30, 0) + "px)";
            default: return "clamp(" + num(8, 12, 0) + "px, " + num(0.5, 2, 2) + "vw, " + num(20, 36, 0) + "px)";
        }
    }

    std::string declarations() {
        static const char* const ALIGN[] = {"left", "right", "center", "justify", "start", "end"};
        static const char* const SPACE[] = {"normal", "nowrap", "pre", "pre-wrap", "pre-line"};
        static const char* const TRANSFORM[] = {"none", "uppercase", "lowercase", "capitalize"};
        static const char* const BORDER[] = {"solid", "dashed", "none", "double"};
        std::string css;
        auto add = [&](const std::string& d) { css += d + "; "; };
        if (below(3) != 0) add("font-size: " + font_size());
        switch (below(6)) {
            case 0: add("line-height: " + num(1, 2, 2)); break;
            case 1: add("line-height: " + num(100, 180, 0) + "%"); break;
            case 2: add("line-height: " + num(12, 40, 0) + "px"); break;
            case 3: add("line-height: " + num(1, 2, 1) + "em"); break;
            case 4: add("line-height: normal"); break;
            default: break;
        }
        if (below(4) == 0) add(below(2) ? "letter-spacing: " + num(-0.05, 0.2, 2) + "em" : "letter-spacing: 1px");
        if (below(3) == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%06x", static_cast<unsigned>(below(0x1000000)));
            add(std::string("color: ") + hex);
        }
        if (below(4) == 0) add("font-weight: " + std::to_string(between(1, 9) * 100));
        if (below(5) == 0) add(below(2) ? "font-style: italic" : "font-style: normal");
        if (below(5) == 0) add(std::string("text-align: ") + ALIGN[below(6)]);
        if (below(6) == 0) add(std::string("white-space: ") + SPACE[below(5)]);
        if (below(6) == 0) add(std::string("text-transform: ") + TRANSFORM[below(4)]);
        if (below(8) == 0) add(below(2) ? "visibility: hidden" : "visibility: visible");
        if (below(3) == 0) {
            add("border-top-width: " + std::to_string(between(1, 6)) + "px");
            if (below(2)) add(std::string("border-top-style: ") + BORDER[below(4)]);
            if (below(2)) add("border-left: " + std::to_string(between(1, 4)) + "px " + BORDER[below(4)] + " #336699");
        }
        if (below(3) == 0) add("padding: " + num(0, 20, 0) + "px " + num(0, 1.5, 2) + "em");
        if (below(5) == 0) add("opacity: " + num(0, 1.6, 2));
        if (below(6) == 0) add("z-index: " + std::to_string(between(-5, 20)));
        return css;
    }

    void element(std::string& html, int depth) {
        // NOTE: no p, heading or li holds other elements: the HTML parser would close them early.
        static const char* const CONTAINERS[] = {"div", "section", "ul", "span", "b", "em"};
        static const char* const LEAVES[] = {"span", "p", "code", "strong", "i", "h1", "pre", "small", "kbd"};
        bool leaf = depth >= 4 || (depth > 0 && below(3) == 0);
        std::string tag = leaf ? LEAVES[below(std::size(LEAVES))] : CONTAINERS[below(std::size(CONTAINERS))];
        std::string css = declarations();
        html += "<" + tag + (css.empty() ? "" : " style=\"" + css + "\"") + ">";
        if (leaf) {
            html += "Text " + std::to_string(depth);
        } else {
            for (int i = between(1, 3); i > 0; --i) {
                html += "\n";
                element(html, depth + 1);
            }
            html += "\n";
        }
        html += "</" + tag + ">";
    }

    std::mt19937 rng_;
};

bool read_fixture(const std::filesystem::path& path, std::vector<Fixture>& out) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path.string() << ": cannot be read\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto nodes = testing::read_html_fragment(text.str());
    if (!nodes) {
        std::cerr << path.string() << ": " << nodes.error() << "\n";
        return false;
    }
    out.push_back(Fixture{path.string(), std::move(nodes).value()});
    return true;
}

template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int usage() {
    std::cerr << "usage: design-core-computed-oracle [FILE|FOLDER]... [--random N --seed S]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Fixture> fixtures;
    std::size_t random = 0;
    std::uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--random" || a == "--seed") {
            if (i + 1 >= argc) return usage();
            auto n = number<std::uint32_t>(argv[++i]);
            if (!n || (a == "--random" && *n > 100000)) return usage();
            if (a == "--random") random = *n;
            else seed = *n;
            continue;
        }
        std::filesystem::path path(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
                if (e.path().extension() == ".html") files.push_back(e.path());
            }
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                if (!read_fixture(f, fixtures)) return 2;
            }
        } else if (!read_fixture(path, fixtures)) {
            return 2;
        }
    }
    Generator generator(seed);
    for (std::size_t i = 0; i < random; ++i) {
        std::string html = generator.fragment();
        auto nodes = testing::read_html_fragment(html);
        if (!nodes) {
            std::cerr << "generated fragment " << i << ": " << nodes.error() << "\n";
            return 2;
        }
        fixtures.push_back(Fixture{"random " + std::to_string(i) + " (seed " + std::to_string(seed) + ")",
                                   std::move(nodes).value()});
    }
    if (fixtures.empty()) return usage();

    Inherited root = Inherited::initial("system-ui, sans-serif");
    std::vector<std::vector<Computed>> expected(fixtures.size());
    json pages = json::array();
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        std::string html;
        walk(fixtures[i].nodes, ParentContext::root(root), html, expected[i]);
        pages.push_back(html);
    }

    json theirs = json::parse(oracle::run_node(OLVIK_COMPUTED_ORACLE_SCRIPT, pages.dump()), nullptr, false);
    if (!theirs.is_array() || theirs.size() != fixtures.size()) {
        std::cerr << "Chromium gave no computed styles (node, playwright-core and /usr/bin/chromium are needed)\n";
        return 2;
    }
    std::size_t values = 0;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        Comparison cmp;
        for (std::size_t k = 0; k < expected[i].size(); ++k) {
            std::string id = std::to_string(k);
            if (!theirs[i].contains(id)) {
                cmp.differences.push_back("element " + id + " missing in Chromium's document");
                continue;
            }
            compare(expected[i][k], theirs[i][id], cmp, "element " + id);
        }
        values += cmp.values;
        if (!cmp.differences.empty()) {
            ++differ;
            std::printf("%s: %s\n", fixtures[i].name.c_str(), pages[i].get<std::string>().c_str());
            for (const std::string& d : cmp.differences) std::printf("  %s\n", d.c_str());
        }
    }
    std::printf("%zu fixtures, %zu values compared, %zu fixtures differ from Chromium\n", fixtures.size(), values,
                differ);
    return differ > 0 ? 1 : 0;
}
