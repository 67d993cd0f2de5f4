// design-core-shaper-oracle FILE...: the font-file test shaper against Chromium.
//
// Each FILE holds tab-separated lines: family, size (px), weight, style (normal or italic), feature
// settings, text. The feature settings are a font-feature-settings value, or declarations of the text
// extras when they hold a colon ("font-kerning: none; font-variant-ligatures: none"), or "-" for none.
// Empty lines and lines starting with "#" are skipped; "\t" and "\\" in the text stand for a tab and a
// backslash.
//
// Every line's advance (the x of the last caret stop) is compared with the width headless Chromium
// gives the same text in an inline-block span under the same font (chromium_text_widths.mjs). They
// must agree within 1/64 px, Chromium's layout unit, for each run of one direction in the line. The program
// ends with "N strings, K differ from Chromium" and exits 1 when K > 0 (2 when the input or Chromium could
// not be read).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_run.h"
#include "design-core/compute/text_extras.h"
#include "design-core/style/style.h"
#include "font_shaper.h"

using namespace design_core;
using nlohmann::json;

namespace {

struct Line {
    std::string where;  // file:line
    std::string family;
    float size = 16;
    std::uint16_t weight = 400;
    bool italic = false;
    std::string features;  // as written, "-" for none
    std::string text;
};

template <typename T>
std::optional<T> number(const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(cur);
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 't' || s[i + 1] == '\\')) {
            out.push_back(s[i + 1] == 't' ? '\t' : '\\');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The declarations both sides apply: the CSS Chromium's span gets and the style our extras come from.
std::string declarations(const std::string& features) {
    if (features.empty() || features == "-") return {};
    if (features.find(':') != std::string::npos) return features;
    return "font-feature-settings: " + features;
}

bool read_file(const std::string& path, std::vector<Line>& lines) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return false;
    }
    std::string raw;
    int line_number = 0;
    while (std::getline(in, raw)) {
        ++line_number;
        if (raw.empty() || raw[0] == '#') continue;
        std::vector<std::string> f = split_tabs(raw);
        std::string where = path + ":" + std::to_string(line_number);
        if (f.size() != 6) {
            std::cerr << where << ": expected 6 tab-separated fields, found " << f.size() << "\n";
            return false;
        }
        Line line;
        line.where = where;
        line.family = f[0];
        auto size = number<float>(f[1]);
        auto weight = number<int>(f[2]);
        if (!size || !(*size > 0) || !weight || *weight < 1 || *weight > 1000) {
            std::cerr << where << ": size must be a positive number and weight a number from 1 to 1000\n";
            return false;
        }
        line.size = *size;
        line.weight = static_cast<std::uint16_t>(*weight);
        line.italic = f[3] == "italic";
        if (f[3] != "italic" && f[3] != "normal") {
            std::cerr << where << ": style must be normal or italic\n";
            return false;
        }
        line.features = f[4];
        line.text = unescape(f[5]);
        lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: design-core-shaper-oracle FILE...\n";
        return 2;
    }
    std::vector<Line> lines;
    for (int i = 1; i < argc; ++i) {
        if (!read_file(argv[i], lines)) return 2;
    }

    testing::FontShaper shaper;
    std::vector<float> ours;
    json cases = json::array();
    for (const Line& line : lines) {
        TextStyle style = testing::font_style(line.family, line.size, line.weight, line.italic);
        std::string css = declarations(line.features);
        if (!css.empty()) {
            Style declared = Style::parse(css);
            style.extras = text_extras(declared, true, TextExtras::shared_default(),
                                       LengthContext{1440, 900, line.size, 16});
        }
        if (auto found = shaper.find(line.family, line.weight, line.italic); !found) {
            std::cerr << line.where << ": " << found.error() << "\n";
            return 2;
        }
        ours.push_back(shaper.shape(line.text, style)->advance());
        cases.push_back({{"family", line.family},
                         {"size", line.size},
                         {"weight", line.weight},
                         {"style", line.italic ? "italic" : "normal"},
                         {"css", css},
                         {"text", line.text}});
    }

    std::string output = oracle::run_node(OLVIK_SHAPER_ORACLE_SCRIPT, cases.dump());
    json widths = json::parse(output, nullptr, false);
    if (!widths.is_array() || widths.size() != lines.size()) {
        std::cerr << "Chromium gave no widths (node, playwright-core and /usr/bin/chromium are needed)\n";
        return 2;
    }

    std::size_t differ = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double theirs = widths[i].get<double>();
        double diff = std::fabs(static_cast<double>(ours[i]) - theirs);
        // Chromium's inline layout measures each run of one direction on its own and rounds its width
        // up to the layout unit: "Salam مرحبا friend" in DejaVu Sans is 18401 units wide at 2048 px in
        // both, and at 16 px Chromium's three runs come out 3/128 px wider than the exact advance.
        const double allowed = static_cast<double>(testing::direction_runs(lines[i].text)) / 64;
        if (diff > allowed + 1e-6) {
            ++differ;
            std::printf("%s: %s %g %u %s [%s] \"%s\": ours %.6f, Chromium %.6f (%+.6f)\n",
                        lines[i].where.c_str(), lines[i].family.c_str(), lines[i].size, lines[i].weight,
                        lines[i].italic ? "italic" : "normal", lines[i].features.c_str(),
                        lines[i].text.c_str(), ours[i], theirs, ours[i] - theirs);
        }
    }
    std::printf("%zu strings, %zu differ from Chromium\n", lines.size(), differ);
    return differ > 0 ? 1 : 0;
}
