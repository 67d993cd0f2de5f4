// The application's shaper against headless Chromium on the same installed fonts: a span's width is
// our advance rounded up to Chromium's layout unit (1/64 px), its height the rounded ascent plus the
// rounded descent, and the families that draw a text needing fallback are those Chromium reports
// (CSS.getPlatformFontsForNode). Run by the oracle test (OLVIK_ORACLE=1); one browser for all cases.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "../../design-core/oracle_run.h"
#include "app/text/shaper.h"
#include "design-core/text/prepare.h"

namespace {

struct Span {
    std::string family;
    float size;
    std::uint16_t weight;
    bool italic;
    std::string text;
    bool fallback;  // compare the families used, not the box
};

design_core::TextStyle style_of(const Span& span) {
    design_core::TextStyle style;
    auto list = design_core::FontFamily::parse_css(span.family);
    style.font_family = design_core::Shared<design_core::FontFamily>::make(std::move(list).value());
    style.font_size = span.size;
    style.font_weight = span.weight;
    style.font_style = span.italic ? design_core::FontStyle::Italic : design_core::FontStyle::Normal;
    return style;
}

std::vector<Span> spans() {
    std::vector<Span> out;
    struct Family {
        const char* css;
        std::uint16_t weight;
        bool italic;
        std::vector<const char*> texts;
    };
    const std::vector<const char*> latin = {"office", "Hello, world", "AVAVAV To Wa", "0123456789 $1,234.56",
                                            "The quick brown fox jumps over the lazy dog"};
    const std::vector<Family> families = {
        {"\"DejaVu Sans\"", 400, false, latin},
        {"\"DejaVu Sans\"", 700, false, latin},
        {"\"DejaVu Sans\"", 400, true, latin},
        {"\"Liberation Serif\"", 400, false, latin},
        {"\"Liberation Serif\"", 700, true, latin},
        {"Inter", 400, false, latin},
        {"Inter", 600, false, latin},
        {"\"Noto Sans Arabic\"", 400, false, {"مرحبا بالعالم", "السلام عليكم"}},
        // No bold face: Chromium emboldens the regular one, whose advances stay.
        {"\"DejaVu Math TeX Gyre\"", 700, false, latin},
    };
    for (const Family& f : families) {
        for (float size : {11.0f, 13.0f, 16.0f, 17.5f, 48.0f}) {
            for (const char* text : f.texts) out.push_back({f.css, size, f.weight, f.italic, text, false});
        }
    }
    for (const char* family : {"Caladea", "\"Liberation Serif\"", "Inter"}) {
        for (const char* text : {"Alpha Ελληνικά", "Salam مرحبا", "Namaste नमस्ते", "Smile 😀 👍🏽",
                                 "Mixed Ωμέγα हिन्दी ☺️", "Shalom שלום", "Sawasdee สวัสดี",
                                 "Arrows ← ⇒ ∑ ∞", "Flag 🇫🇷 and ❤"}) {
            out.push_back({family, 16, 400, false, text, true});
        }
    }
    return out;
}

// What headless Chromium makes of each span (chromium_spans.mjs): {width, height, fonts}, each span with
// its own extra CSS (`css`, none when empty); an empty list when Chromium gave nothing.
nlohmann::json chromium_boxes(const std::vector<Span>& spans, const std::vector<std::string>& css = {}) {
    nlohmann::json input = nlohmann::json::array();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        input.push_back({{"family", s.family},
                         {"size", s.size},
                         {"weight", s.weight},
                         {"style", s.italic ? "italic" : "normal"},
                         {"css", i < css.size() ? css[i] : ""},
                         {"text", s.text}});
    }
    std::string output =
        design_core::oracle::run_node(OLVIK_TEXT_ORACLES "/chromium_spans.mjs", input.dump());
    nlohmann::json boxes = nlohmann::json::parse(output, nullptr, false);
    if (!boxes.is_array() || boxes.size() != spans.size()) return nlohmann::json::array();
    return boxes;
}

// The families that draw a paragraph's glyphs.
std::set<std::string> faces_of(const design_core::ShapedParagraph& paragraph, olvik::text::TextSystem& text_system) {
    std::set<std::string> out;
    for (const auto& g : paragraph.glyphs) {
        auto described = text_system.description(g.font);
        out.insert(described ? std::string(described->family_name()) : "");
    }
    return out;
}

}  // namespace

TEST(ChromiumShaperOracle, SpansAsChromiumLaysThemOut) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    olvik::text::TextSystem text_system;
    olvik::FontResolver resolver;
    resolver.set_installed(olvik::installed_font_names(text_system));
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(text_system, cache, resolver);

    const std::vector<Span> cases = spans();
    const nlohmann::json boxes = chromium_boxes(cases);
    ASSERT_EQ(boxes.size(), cases.size())
        << "Chromium gave no boxes (node, playwright-core and /usr/bin/chromium are needed)";

    std::size_t widths = 0;
    std::size_t off_by_one_unit = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Span& s = cases[i];
        design_core::TextStyle style = style_of(s);
        std::string what = s.family + " " + std::to_string(s.size) + " " + std::to_string(s.weight) +
                           (s.italic ? " italic " : " ") + s.text;
        auto paragraph = shaper.shape(s.text, style);
        if (s.fallback) {
            std::set<std::string> theirs(boxes[i]["fonts"].begin(), boxes[i]["fonts"].end());
            EXPECT_EQ(faces_of(*paragraph, text_system), theirs) << what;
            continue;
        }
        // Rounded up to the layout unit, our advance is Chromium's; a few strings come out one unit
        // apart, where the HarfBuzz Chromium bundles rounds scaled values otherwise than the system's.
        double width = std::ceil(static_cast<double>(paragraph->advance()) * 64) / 64;
        double theirs = boxes[i]["width"].get<double>();
        EXPECT_NEAR(width, theirs, 1.0 / 64 + 1e-9) << what;
        if (width != theirs) {
            ++off_by_one_unit;
            std::printf("one layout unit apart: %s: ours %.7f, Chromium %.7f\n", what.c_str(),
                        paragraph->advance(), theirs);
        }
        ++widths;
        design_core::FontMetrics metrics = shaper.metrics(style);
        EXPECT_EQ(std::round(metrics.ascent) + std::round(metrics.descent), boxes[i]["height"].get<double>())
            << what;
    }
    // Exact for all but a few in a hundred.
    EXPECT_LE(off_by_one_unit * 50, widths);
}

// Runs that mix faces: emoji in a face that has some of them, Latin in a family list whose first family
// has none, a family served by a Type 1 file, letter spacing over ligatures. Each span is as wide as
// Chromium makes it, to its layout unit, and drawn with the faces Chromium reports.
TEST(ChromiumShaperOracle, MixedRunsTakeChromiumsFacesAndWidths) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    olvik::text::TextSystem text_system;
    olvik::FontResolver resolver;
    resolver.set_installed(olvik::installed_font_names(text_system));
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(text_system, cache, resolver);

    struct Mixed {
        std::string family;
        std::uint16_t weight;
        float letter_spacing;
        std::string text;
    };
    const std::vector<Mixed> cases = {
        // DejaVu Sans draws the emoji it has, the colour font only what it lacks or what asks for colour.
        {"\"DejaVu Sans\"", 400, 0, "Sun ☀ ⚡ ☔ ❤ ☺ 😀"},
        {"\"DejaVu Sans\"", 400, 0, "Done ✅ at ⌚"},
        {"\"DejaVu Sans\"", 400, 0, "Heart ❤️ smile ☺️"},
        {"\"DejaVu Sans\"", 700, 0, "Bold ⚡ 😀 ✅"},
        // A line of colour emoji only: each advance is the strike's bitmap width scaled to the size.
        {"\"DejaVu Sans\"", 400, 0, "😀😃😄😁"},
        {"Inter", 400, 0, "🎉🚀👍🏽🇫🇷❤️"},
        // Latin that the first family lacks comes from the next family of the list.
        {"\"Noto Sans Devanagari\", sans-serif", 400, 0, "Hello नमस्ते world"},
        {"\"Noto Sans Devanagari\", serif", 400, 0, "Hello नमस्ते"},
        {"\"Noto Sans Devanagari\", monospace", 400, 0, "Namaste नमस्ते 42"},
        {"\"Noto Sans Devanagari\", \"DejaVu Sans\", serif", 700, 0, "Bold नमस्ते text"},
        {"\"Noto Sans Arabic\", \"Liberation Serif\"", 400, 0, "Salam مرحبا friend"},
        // Nimbus Sans Narrow matches a Type 1 file first: passed over for the next family.
        {"Arial Narrow, Arial", 700, 0, "Narrow bold text"},
        {"Arial Narrow, Arial", 400, 0, "Narrow text"},
        {"\"Nimbus Sans Narrow\"", 700, 0, "Type 1 only"},
        // Letter spacing turns the optional ligatures off.
        {"\"DejaVu Sans\"", 400, 2, "office fifty flaws"},
        {"\"Liberation Serif\"", 400, 2, "office fifty flaws"},
        {"Inter", 400, 2, "office fifty flaws"},
        {"\"DejaVu Serif\"", 400, 1.5f, "affluent fjord"},
        {"\"DejaVu Sans\"", 400, 0, "office fifty flaws"},
    };
    std::vector<Span> spans;
    std::vector<std::string> css;
    for (const Mixed& c : cases) {
        spans.push_back({c.family, 16, c.weight, false, c.text, true});
        css.push_back("letter-spacing: " + std::to_string(c.letter_spacing) + "px");
    }
    const nlohmann::json boxes = chromium_boxes(spans, css);
    ASSERT_EQ(boxes.size(), cases.size())
        << "Chromium gave no boxes (node, playwright-core and /usr/bin/chromium are needed)";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Mixed& c = cases[i];
        design_core::TextStyle style = style_of({c.family, 16, c.weight, false, c.text, false});
        style.letter_spacing = c.letter_spacing;
        const std::string what = c.family + " " + std::to_string(c.weight) + " " + c.text;
        auto paragraph = shaper.shape(c.text, style);
        std::set<std::string> theirs(boxes[i]["fonts"].begin(), boxes[i]["fonts"].end());
        EXPECT_EQ(faces_of(*paragraph, text_system), theirs) << what;
        // The layout adds the spacing after every character, as Chromium does.
        const double spacing = c.letter_spacing * double(design_core::char_offsets(c.text).back());
        const double width = std::ceil((double(paragraph->advance()) + spacing) * 64) / 64;
        EXPECT_NEAR(width, boxes[i]["width"].get<double>(), 1.0 / 64 + 1e-9) << what;
    }
}

// Chinese and Japanese in Latin faces, with WenQuanYi Micro Hei (Debian's fonts-wqy-microhei, unpacked
// into the test fonts folder) the one CJK face: the punctuation between the ideographs stays in the face
// the ideographs fell back to, as in Chromium, and each span is as wide as Chromium makes it.
TEST(CjkFallbackOracle, PunctuationStaysInTheFaceOfItsIdeographs) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    olvik::text::TextSystem text_system;
    olvik::FontResolver resolver;
    std::vector<std::string> installed = olvik::installed_font_names(text_system);
    ASSERT_NE(std::find(installed.begin(), installed.end(), "WenQuanYi Micro Hei"), installed.end())
        << "the test fonts folder needs fonts-wqy-microhei (scripts/install-deps.sh unpacks it)";
    resolver.set_installed(std::move(installed));
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(text_system, cache, resolver);

    const std::vector<std::string> families = {"\"DejaVu Sans\"", "\"Liberation Serif\"", "sans-serif"};
    const std::vector<std::string> texts = {
        "中文排版、标点。",
        "「引号」和『书名』（括号）",
        "他说：“你好！”然后离开了。",
        "日本語の文章、句読点。",
        "「かぎ括弧」（丸括弧）テスト",
        "Olvik 设计、原型。2026年",
    };
    std::vector<Span> cases;
    for (const std::string& family : families) {
        for (const std::string& text : texts) cases.push_back({family, 16, 400, false, text, true});
    }
    const nlohmann::json boxes = chromium_boxes(cases);
    ASSERT_EQ(boxes.size(), cases.size())
        << "Chromium gave no boxes (node, playwright-core and /usr/bin/chromium are needed)";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Span& s = cases[i];
        const std::string what = s.family + " " + s.text;
        auto paragraph = shaper.shape(s.text, style_of(s));
        std::set<std::string> theirs(boxes[i]["fonts"].begin(), boxes[i]["fonts"].end());
        EXPECT_EQ(faces_of(*paragraph, text_system), theirs) << what;
        const double width = std::ceil(double(paragraph->advance()) * 64) / 64;
        EXPECT_NEAR(width, boxes[i]["width"].get<double>(), 1.0 / 64 + 1e-9) << what;
    }
}
