// design-core-text-oracle [--random N --seed S] [FILE...]: paragraph layout against Chromium.
//
// Each FILE describes one paragraph in "key: value" lines: font (a family), size (px), width (px), text,
// and optionally line-height ("normal", the default, or pixels such as "20px"), letter-spacing (px) and
// white-space (a keyword, default normal). In the text, "\n", "\t" and "\\" stand for a line feed, a tab
// and a backslash. Lines starting with "#" are skipped. --random N --seed S adds N generated paragraphs
// of words, hyphenated words and spaces in DejaVu Sans, Liberation Sans and Liberation Serif at several
// sizes, letter spacings, white-space modes, line heights and widths.
//
// Every paragraph is prepared and laid out with the font-file shaper at pixel scale 2, and laid out by
// headless Chromium in a div of the same width and font (chromium_text_lines.mjs). Compared:
//   - the line starts (the first character other than white space of each line): exactly, except that a
//     paragraph whose line, or line plus its next word, is within 1/64 px (Chromium's layout unit) of
//     the width is listed as near the limit and not counted;
//   - the height with px line heights: exactly. With line-height: normal Chromium rounds ascent,
//     descent and line gap to whole pixels where this layout snaps them to half pixels, so normal
//     heights are compared only for the fonts and sizes where both roundings give the same line height;
//     the program says which.
// Chromium turns off common ligatures under letter spacing (css-text-3 §8.2 suggests it) where this
// system leaves ligatures to font-variant-ligatures, so a paragraph with letter spacing is shaped here
// with font-feature-settings: "liga" 0, "clig" 0.
// It ends "N paragraphs, K differ from Chromium" and exits 1 when K > 0 (2 when an input, a font or
// Chromium could not be read).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_run.h"
#include "design-core/text/paragraph.h"
#include "design-core/text/prepare.h"
#include "font_shaper.h"

using namespace design_core;
using nlohmann::json;

namespace {

constexpr float kScale = 2;
constexpr float kLayoutUnit = 1.0f / 64;

struct Case {
    std::string where;  // the file, or "random #i"
    std::string family;
    float size = 16;
    float width = 100;
    std::optional<float> line_height_px;  // none: normal
    float letter_spacing = 0;
    WhiteSpace white_space = WhiteSpace::Normal;
    std::string text;
};

template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> finite(std::string_view text) {
    auto n = number<float>(text);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[i + 1];
            if (c == 'n' || c == 't' || c == '\\') {
                out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One fixture file, or a message saying what is wrong with it.
std::optional<Case> read_fixture(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    Case c;
    c.where = path;
    std::set<std::string> seen;
    std::string raw;
    for (int number_of_line = 1; std::getline(in, raw); ++number_of_line) {
        std::string where = path + ":" + std::to_string(number_of_line);
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            error = where + ": expected \"key: value\"";
            return std::nullopt;
        }
        std::string key(trim(line.substr(0, colon)));
        std::string_view value = trim(line.substr(colon + 1));
        if (!seen.insert(key).second) {
            error = where + ": " + key + " given twice";
            return std::nullopt;
        }
        bool ok = true;
        if (key == "font") {
            c.family = std::string(value);
            ok = !c.family.empty();
        } else if (key == "size") {
            auto n = finite(value);
            ok = n && *n > 0 && *n <= 1000;
            if (ok) c.size = *n;
        } else if (key == "width") {
            auto n = finite(value);
            ok = n && *n >= 0 && *n <= 100000;
            if (ok) c.width = *n;
        } else if (key == "line-height") {
            if (value != "normal") {
                auto n = value.ends_with("px") ? finite(value.substr(0, value.size() - 2)) : std::nullopt;
                ok = n && *n >= 0 && *n <= 10000;
                if (ok) c.line_height_px = *n;
            }
        } else if (key == "letter-spacing") {
            auto n = finite(value);
            ok = n && std::fabs(*n) <= 100;
            if (ok) c.letter_spacing = *n;
        } else if (key == "white-space") {
            auto parsed = WhiteSpace::parse_css(value);
            ok = static_cast<bool>(parsed);
            if (ok) c.white_space = parsed.value();
        } else if (key == "text") {
            c.text = unescape(value);
        } else {
            error = where + ": unknown key " + key;
            return std::nullopt;
        }
        if (!ok) {
            error = where + ": bad value for " + key;
            return std::nullopt;
        }
    }
    for (const char* required : {"font", "size", "width", "text"}) {
        if (!seen.count(required)) {
            error = path + ": " + required + " missing";
            return std::nullopt;
        }
    }
    return c;
}

// Paragraphs of words, hyphenated words and runs of spaces, in the oracle's fonts and settings.
std::vector<Case> random_cases(std::size_t count, std::uint32_t seed) {
    static const char* const words[] = {
        "a",      "an",     "the",     "of",       "layout", "paragraph", "line",   "break",  "width",
        "glyph",  "font",   "kerning", "Wavy",     "AVATAR", "office",    "fiji",   "typography",
        "quick",  "brown",  "fox",     "jumps",    "over",   "lazy",      "dog",    "Mississippi",
        "illicit", "WWW",   "ellipsis", "columns", "balance", "measure",  "x",      "incomprehensibilities",
    };
    static const char* const families[] = {"DejaVu Sans", "Liberation Sans", "Liberation Serif"};
    static const float sizes[] = {11, 12, 13, 14, 15, 16, 18, 20, 24, 32};
    static const float spacings[] = {0, 0, 0, 0.5f, 1, -0.5f, 2.25f};
    static const WhiteSpace modes[] = {WhiteSpace::Normal, WhiteSpace::Normal, WhiteSpace::PreWrap,
                                       WhiteSpace::PreLine, WhiteSpace::NoWrap, WhiteSpace::Pre};
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<Case> out;
    for (std::size_t i = 0; i < count; ++i) {
        Case c;
        c.where = "random #" + std::to_string(i);
        c.family = families[pick(std::size(families))];
        c.size = sizes[pick(std::size(sizes))];
        c.letter_spacing = spacings[pick(std::size(spacings))];
        c.white_space = modes[pick(std::size(modes))];
        if (pick(2) == 0) c.line_height_px = static_cast<float>(12 + pick(40)) * 0.5f + c.size * 0.5f;
        c.width = static_cast<float>(30 + pick(400)) + static_cast<float>(pick(4)) * 0.25f;
        std::size_t n = 3 + pick(40);
        for (std::size_t w = 0; w < n; ++w) {
            if (w > 0) c.text.append(pick(5) == 0 ? 1 + pick(3) : 1, ' ');
            c.text += words[pick(std::size(words))];
            if (pick(6) == 0) c.text += std::string("-") + words[pick(std::size(words))];
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The line starts of our layout: the first character other than white space of each line that has one.
std::vector<std::size_t> our_starts(const std::string& text, const TextLayout& layout) {
    std::vector<std::size_t> starts;
    for (const TextLine& line : layout.lines) {
        for (std::size_t i = line.start; i < line.end; ++i) {
            if (text[i] != ' ' && text[i] != '\t') {
                starts.push_back(i);
                break;
            }
        }
    }
    return starts;
}

// Is some line, or some line with the next word added, within a layout unit of the width?
bool near_limit(const std::string& text, const TextLayout& layout, const TextStyle& style, float width) {
    for (std::size_t p = 0; p < layout.paragraphs.size(); ++p) {
        const TextRange range = layout.paragraphs[p];
        std::string_view para = std::string_view(text).substr(range.start, range.end - range.start);
        if (para.empty()) continue;
        ParagraphMeasure m{char_offsets(para), para, layout.shaped[p], style.letter_spacing};
        std::vector<std::size_t> candidates = break_opportunities(para);
        candidates.push_back(para.size());
        for (const TextLine& line : layout.lines) {
            if (line.paragraph != p) continue;
            std::size_t start = line.start - range.start;
            std::size_t end = line.end - range.start;
            if (std::fabs(m.width(start, end) - width) <= kLayoutUnit) return true;
            auto next = std::upper_bound(candidates.begin(), candidates.end(), end);
            if (next != candidates.end() && std::fabs(m.width(start, *next) - width) <= kLayoutUnit) return true;
        }
    }
    return false;
}

std::string join(const std::vector<std::size_t>& v) {
    std::string out;
    for (std::size_t x : v) out += (out.empty() ? "" : " ") + std::to_string(x);
    return out;
}

std::string font_key(const Case& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %gpx", c.size);
    return c.family + buf;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--random" && i + 2 < argc && std::string_view(argv[i + 2]) == "--seed") {
            auto n = number<std::size_t>(argv[i + 1]);
            if (!n || *n > 100000 || i + 3 >= argc) {
                std::cerr << "usage: design-core-text-oracle [--random N --seed S] [FILE...]\n";
                return 2;
            }
            auto seed = number<std::uint32_t>(argv[i + 3]);
            if (!seed) {
                std::cerr << "design-core-text-oracle: the seed must be a number\n";
                return 2;
            }
            for (Case& c : random_cases(*n, *seed)) cases.push_back(std::move(c));
            i += 3;
            continue;
        }
        std::string error;
        std::optional<Case> c = read_fixture(std::string(a), error);
        if (!c) {
            std::cerr << error << "\n";
            return 2;
        }
        cases.push_back(std::move(*c));
    }
    if (cases.empty()) {
        std::cerr << "usage: design-core-text-oracle [--random N --seed S] [FILE...]\n";
        return 2;
    }

    testing::FontShaper shaper;
    struct Ours {
        std::string prepared;
        std::vector<std::size_t> map;
        TextLayout layout;
        TextStyle style;
    };
    std::vector<Ours> ours;
    json input = json::array();
    std::map<std::string, bool> normal_compared;  // font and size: do both roundings agree?
    for (const Case& c : cases) {
        if (auto found = shaper.find(c.family, 400, false); !found) {
            std::cerr << c.where << ": " << found.error() << "\n";
            return 2;
        }
        TextStyle style = testing::font_style(c.family, c.size, 400, false,
                                              c.letter_spacing != 0 ? "\"liga\" 0, \"clig\" 0" : "");
        style.letter_spacing = c.letter_spacing;
        style.white_space = c.white_space;
        style.line_height = c.line_height_px ? TextLineHeight::px(*c.line_height_px) : TextLineHeight::normal();
        PreparedText prepared = prepare_text_with_map(c.text, c.white_space, TextTransform::None);
        TextLayout layout = layout_text(prepared.text, style, true, shaper, c.width, kScale);
        if (!c.line_height_px) {
            FontMetrics m = layout.metrics;
            float whole = std::round(m.ascent) + std::round(m.descent) + std::round(m.line_gap);
            normal_compared[font_key(c)] = whole == layout.line_height;
        }
        ours.push_back({std::move(prepared.text), std::move(prepared.map), std::move(layout), style});
        input.push_back({{"family", c.family},
                         {"size", c.size},
                         {"letterSpacing", c.letter_spacing},
                         {"whiteSpace", c.white_space.keyword()},
                         {"lineHeight", c.line_height_px ? std::to_string(*c.line_height_px) + "px" : "normal"},
                         {"width", c.width},
                         {"text", c.text}});
    }

    std::string output = oracle::run_node(OLVIK_TEXT_ORACLE_SCRIPT, input.dump());
    json results = json::parse(output, nullptr, false);
    if (!results.is_array() || results.size() != cases.size()) {
        std::cerr << "Chromium gave no lines (node, playwright-core and /usr/bin/chromium are needed)\n";
        return 2;
    }

    std::size_t differ = 0;
    std::vector<std::string> near;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Ours& o = ours[i];
        std::vector<std::size_t> theirs;
        for (const json& s : results[i]["starts"]) {
            std::size_t raw = s.get<std::size_t>();
            theirs.push_back(raw < o.map.size() ? o.map[raw] : o.prepared.size());
        }
        std::vector<std::size_t> mine = our_starts(o.prepared, o.layout);
        const double their_height = results[i]["height"].get<double>();
        bool heights_compared = c.line_height_px || normal_compared[font_key(c)];
        bool heights_differ = heights_compared && static_cast<double>(o.layout.height) != their_height;
        bool breaks_differ = mine != theirs;
        if (breaks_differ && near_limit(o.prepared, o.layout, o.style, c.width)) {
            near.push_back(c.where);  // the heights follow the breaks
            continue;
        }
        if (!breaks_differ && !heights_differ) continue;
        ++differ;
        std::printf("%s: %s %gpx, width %g, letter-spacing %g, white-space %s, line-height %s: \"%s\"\n",
                    c.where.c_str(), c.family.c_str(), c.size, c.width, c.letter_spacing,
                    std::string(c.white_space.keyword()).c_str(),
                    c.line_height_px ? (std::to_string(*c.line_height_px) + "px").c_str() : "normal", c.text.c_str());
        if (breaks_differ) std::printf("  line starts: ours %s, Chromium %s\n", join(mine).c_str(), join(theirs).c_str());
        if (heights_differ) std::printf("  height: ours %g, Chromium %g\n", o.layout.height, their_height);
    }

    std::string compared;
    std::string skipped;
    for (const auto& [key, agree] : normal_compared) (agree ? compared : skipped) += (agree ? compared : skipped).empty() ? key : ", " + key;
    std::printf("line-height: normal compared at: %s\n", compared.empty() ? "none" : compared.c_str());
    std::printf("line-height: normal not compared (half-pixel and whole-pixel roundings differ) at: %s\n",
                skipped.empty() ? "none" : skipped.c_str());
    for (const std::string& where : near) std::printf("near the limit (within 1/64 px), not counted: %s\n", where.c_str());
    std::printf("%zu paragraphs, %zu differ from Chromium\n", cases.size(), differ);
    return differ > 0 ? 1 : 0;
}
