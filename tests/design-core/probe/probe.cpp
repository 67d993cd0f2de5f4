// design-core-probe: what the design core's test shapers make of an input, printed as JSON.
//
//   design-core-probe shape --font F --size S [--weight W] [--italic] [--features 'liga 0'] TEXT
//
// prints the font file Fontconfig chose, the caret stops, the glyphs and the metrics of the font-file
// shaper (tests/design-core/support/font_shaper.h). Exit status 2 for a usage error, 1 for a font that
// is not installed ("font 'X' is not installed").

#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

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
                 "[--features 'liga 0'] TEXT\n";
    return 2;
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
    return usage();
}
