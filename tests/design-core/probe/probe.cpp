// design-core-probe: what the design core's test shapers make of an input, printed as JSON.
//
//   design-core-probe shape --font F --size S [--weight W] [--italic] [--features 'liga 0'] TEXT
//
// prints the font file Fontconfig chose, the caret stops, the glyphs and the metrics of the font-file
// shaper (tests/design-core/support/font_shaper.h).
//
//   design-core-probe prepare [--white-space M] [--transform T]
//
// prints standard input prepared for layout (white-space M, default normal; text-transform T, default
// none), as text.
//
//   design-core-probe paragraph --font F --size S --width W [--line-height L] [--letter-spacing X]
//                     [--white-space M] [--columns N --gap G] TEXT
//
// prepares TEXT in white-space M and prints its paragraph layout with the font-file shaper at pixel
// scale 2 as JSON: the paragraphs, the lines and the layout's sizes. L is "normal" (the default), a
// number (a multiple of the size) or pixels ("24px"). With N columns the lines are laid out at the
// column width (W − (N − 1) × G) / N and balanced into the columns.
//
// Exit status 2 for a usage error, 1 for a font that is not installed ("font 'X' is not installed").

#include <charconv>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/text/paragraph.h"
#include "design-core/text/prepare.h"
#include "font_shaper.h"

using namespace design_core;
using nlohmann::json;

namespace {

template <typename T>
std::optional<T> number(const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int usage() {
    std::cerr << "usage: design-core-probe shape --font F --size S [--weight W] [--italic] "
                 "[--features 'liga 0'] TEXT\n"
                 "       design-core-probe prepare [--white-space M] [--transform T] < TEXT\n"
                 "       design-core-probe paragraph --font F --size S --width W [--line-height L] "
                 "[--letter-spacing X] [--white-space M] [--columns N --gap G] TEXT\n";
    return 2;
}

// The options of a subcommand: "--name value" pairs, bare flags and at most one free argument.
struct Options {
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<std::string> free;

    std::optional<std::string> get(std::string_view name) const {
        for (const auto& [n, v] : values) {
            if (n == name) return v;
        }
        return std::nullopt;
    }
};

std::optional<Options> read_options(const std::vector<std::string_view>& args,
                                    std::initializer_list<std::string_view> names) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (std::find(names.begin(), names.end(), a) != names.end()) {
            if (i + 1 >= args.size()) return std::nullopt;
            options.values.emplace_back(std::string(a), std::string(args[++i]));
        } else if (!options.free && !(a.size() > 2 && a.starts_with("--"))) {
            options.free = std::string(a);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

template <typename Keyword>
std::optional<Keyword> keyword(const Options& options, std::string_view name, Keyword fallback) {
    std::optional<std::string> text = options.get(name);
    if (!text) return fallback;
    auto parsed = Keyword::parse_css(*text);
    if (!parsed) return std::nullopt;
    return parsed.value();
}

int prepare(const std::vector<std::string_view>& args) {
    auto options = read_options(args, {"--white-space", "--transform"});
    if (!options || options->free) return usage();
    auto white_space = keyword(*options, "--white-space", WhiteSpace(WhiteSpace::Normal));
    auto transform = keyword(*options, "--transform", TextTransform(TextTransform::None));
    if (!white_space || !transform) return usage();
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::cout << prepare_text(input, *white_space, *transform);
    return 0;
}

// A finite number within (low, high), or none.
std::optional<float> bounded(const std::optional<std::string>& text, float low, float high) {
    if (!text) return std::nullopt;
    auto n = number<float>(*text);
    if (!n || !(*n >= low) || !(*n <= high)) return std::nullopt;
    return n;
}

int paragraph(const std::vector<std::string_view>& args) {
    auto options = read_options(args, {"--font", "--size", "--width", "--line-height", "--letter-spacing",
                                       "--white-space", "--columns", "--gap"});
    if (!options || !options->free) return usage();
    std::optional<std::string> font = options->get("--font");
    std::optional<float> size = bounded(options->get("--size"), 0.01f, 100000);
    std::optional<float> width = bounded(options->get("--width"), 0, 1e9f);
    auto white_space = keyword(*options, "--white-space", WhiteSpace(WhiteSpace::Normal));
    if (!font || font->empty() || !size || !width || !white_space) return usage();
    TextStyle style = testing::font_style(*font, *size);
    style.white_space = *white_space;
    if (auto spacing = options->get("--letter-spacing")) {
        auto n = bounded(spacing, -1e6f, 1e6f);
        if (!n) return usage();
        style.letter_spacing = *n;
    }
    if (auto lh = options->get("--line-height"); lh && *lh != "normal") {
        bool px = lh->ends_with("px");
        auto n = bounded(px ? lh->substr(0, lh->size() - 2) : *lh, 0, 1e9f);
        if (!n) return usage();
        style.line_height = px ? TextLineHeight::px(*n) : TextLineHeight::multiple(*n);
    }
    std::size_t columns = 1;
    float gap = 0;
    if (auto c = options->get("--columns")) {
        auto n = number<std::size_t>(*c);
        auto g = bounded(options->get("--gap"), 0, 1e9f);
        if (!n || *n < 1 || *n > 1000 || !g) return usage();
        columns = *n;
        gap = *g;
    } else if (options->get("--gap")) {
        return usage();
    }

    testing::FontShaper shaper(false);
    if (auto found = shaper.find(*font, style.font_weight, false); !found) {
        std::cerr << "design-core-probe: " << found.error() << "\n";
        return 1;
    }
    const std::string text = prepare_text(*options->free, style.white_space, style.text_transform);
    const float column_width = (*width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    TextLayout layout = layout_text(text, style, true, shaper, column_width, 2);
    if (columns > 1) into_columns(layout, columns, column_width, gap);

    nlohmann::ordered_json out;
    out["text"] = text;
    auto paragraphs = nlohmann::ordered_json::array();
    for (const TextRange& p : layout.paragraphs) paragraphs.push_back({p.start, p.end});
    out["paragraphs"] = paragraphs;
    auto lines = nlohmann::ordered_json::array();
    for (const TextLine& l : layout.lines) {
        lines.push_back({{"start", l.start}, {"end", l.end}, {"paragraph", l.paragraph},
                         {"text", text.substr(l.start, l.end - l.start)}, {"width", l.width}, {"top", l.top},
                         {"height", l.height}, {"baseline", l.baseline}, {"x", l.x}});
    }
    out["lines"] = lines;
    out["width"] = layout.width;
    out["height"] = layout.height;
    out["line_height"] = layout.line_height;
    std::cout << out.dump(2) << "\n";
    return 0;
}

int shape(const std::vector<std::string_view>& args) {
    std::string font;
    float size = 16;
    long weight = 400;
    bool italic = false;
    std::string features;
    std::optional<std::string> text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return std::string(args[++i]);
        };
        if (a == "--font") {
            auto v = next();
            if (!v) return usage();
            font = *v;
        } else if (a == "--size") {
            auto v = next();
            if (!v) return usage();
            auto n = number<float>(*v);
            if (!n || !(*n > 0) || !(*n < 100000)) return usage();
            size = *n;
        } else if (a == "--weight") {
            auto v = next();
            if (!v) return usage();
            auto n = number<long>(*v);
            if (!n || *n < 1 || *n > 1000) return usage();
            weight = *n;
        } else if (a == "--italic") {
            italic = true;
        } else if (a == "--features") {
            auto v = next();
            if (!v) return usage();
            features = *v;
        } else if (!text && !(a.size() > 2 && a.starts_with("--"))) {
            text = std::string(a);
        } else {
            return usage();
        }
    }
    if (font.empty() || !text) return usage();

    testing::FontShaper shaper(false);
    TextStyle style = testing::font_style(font, size, static_cast<std::uint16_t>(weight), italic, features);
    auto found = shaper.find(font, style.font_weight, italic);
    if (!found) {
        std::cerr << "design-core-probe: " << found.error() << "\n";
        return 1;
    }
    {
        const testing::FontFile& file = found.value();
        Shared<ShapedParagraph> p = shaper.shape(*text, style);
        FontMetrics m = shaper.metrics(style);
        json out;
        out["font"] = {{"family", file.family}, {"file", file.path}, {"index", file.index}};
        out["size"] = size;
        out["weight"] = weight;
        out["italic"] = italic;
        json feats = json::array();
        for (const FontFeature& f : style.text_extras().feature_list()) feats.push_back({f.tag, f.value});
        out["features"] = feats;
        out["advance"] = p->advance();
        json positions = json::array();
        for (const CaretStop& s : p->positions) positions.push_back({s.offset, s.x});
        out["positions"] = positions;
        json glyphs = json::array();
        for (const PlacedGlyph& g : p->glyphs) {
            glyphs.push_back({{"index", g.index}, {"glyph", g.glyph}, {"x", g.x}, {"y", g.y}});
        }
        out["glyphs"] = glyphs;
        out["rtl"] = p->rtl;
        out["metrics"] = {{"ascent", m.ascent}, {"descent", m.descent}, {"line_gap", m.line_gap},
                          {"x_height", m.x_height}};
        std::cout << out.dump(2) << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "shape") return shape({args.begin() + 1, args.end()});
    if (args[0] == "prepare") return prepare({args.begin() + 1, args.end()});
    if (args[0] == "paragraph") return paragraph({args.begin() + 1, args.end()});
    return usage();
}
