// Web fonts against software nobody here wrote: the family names fontTools reads from every installed
// font of the test set, and headless Chromium laying out a span in a web font served by a loopback
// server. Run by the oracle tests (OLVIK_ORACLE=1); skipped in unit runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/net/webfonts.h"
#include "app/text/shaper.h"
#include "support/command_output.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;

namespace {

using olvik::testing::output_of;

// Binary mode and the stream buffer iterators keep each byte, white space included. A file that
// cannot be opened reads as an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

olvik::text::FontBytes bytes_of(const fs::path& path) {
    std::string text = read_text(path);
    return olvik::text::FontBytes::make(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Writes `text` to a fresh file and answers its path.
std::string temporary(const std::string& text) {
    // mkstemp writes the chosen name over the six X's, so the path has to be a writable array. The
    // file stays on disk until the caller removes it.
    char path[] = "/tmp/olvik-webfonts-oracle-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    std::FILE* out = fdopen(fd, "w");
    std::fwrite(text.data(), 1, text.size(), out);
    // Closing flushes the text before another program opens the path, and closes the descriptor
    // from mkstemp with it.
    std::fclose(out);
    return path;
}

}  // namespace

TEST(WebFontsOracle, NamesAsFontToolsReadsThem) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    std::string listed = output_of(
        "dpkg -L fonts-dejavu-core fonts-liberation2 fonts-inter fonts-noto-core fonts-urw-base35 "
        "fonts-crosextra-carlito fonts-crosextra-caladea 2>/dev/null | grep -E '\\.(ttf|otf|ttc)$'");
    nlohmann::json files = nlohmann::json::array();
    // Splits the listing into lines. For "a\nb" the first pass takes "a" and moves start to 2; the
    // second finds no newline, takes the rest and sets start to the size, which ends the loop.
    for (std::size_t start = 0; start < listed.size();) {
        std::size_t end = listed.find('\n', start);
        std::string line = listed.substr(start, end - start);
        start = end == std::string::npos ? listed.size() : end + 1;
        // A package's list can name paths that are not on this disk, and those would have no names
        // to compare.
        if (fs::is_regular_file(line)) files.push_back(line);
    }
    files.push_back(std::string(OLVIK_TEST_DATA) + "/webfonts/typographic.ttf");
    // Guards against a comparison that passes because hardly any font was installed.
    ASSERT_GT(files.size(), 100u) << "the font packages of scripts/install-deps.sh are needed";
    std::string input = temporary(files.dump());
    // The paths travel as JSON on standard input, so neither their number nor their characters
    // matter to the shell.
    std::string printed =
        output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/font_names.py' < '" + input + "'");
    fs::remove(input);
    // With exceptions off, output that is not JSON gives a discarded value, and the assertion
    // below fails with its hint instead of the parser throwing.
    nlohmann::json names = nlohmann::json::parse(printed, nullptr, false);
    // The two lists are matched by index, so their lengths must agree before the loop.
    ASSERT_TRUE(names.is_array() && names.size() == files.size())
        << "fontTools gave no names (Debian fonttools)";
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::optional<std::string> ours = olvik::webfonts::font_name(bytes_of(files[i].get<std::string>()));
        std::optional<std::string> theirs;
        // A null from the script stands for a font without a name, and ours must then be empty as
        // well.
        if (!names[i].is_null()) theirs = names[i].get<std::string>();
        EXPECT_EQ(ours, theirs) << files[i];
    }
}

namespace {

struct Span {
    std::string family;
    float size;
    std::string text;
};

// Each span's width as headless Chromium lays it out on a page of `css` served by `server`.
nlohmann::json chromium_widths(olvik::testing::LoopbackServer& server, const std::string& css,
                               const std::vector<Span>& spans) {
    // Weight and style are spelled out for Chromium, while expect_chromium_widths leaves both at
    // the defaults of TextStyle. The per-case css is empty because the rules stand in the page's
    // own style element.
    nlohmann::json cases = nlohmann::json::array();
    for (const Span& s : spans) {
        cases.push_back({{"family", s.family},
                         {"size", s.size},
                         {"weight", 400},
                         {"style", "normal"},
                         {"css", ""},
                         {"text", s.text}});
    }
    // The page has to be in place before the script runs, since the script is handed just its URL.
    server.serve("/page.html", "<!doctype html><html><head><style>" + css +
                                   "</style></head><body style=\"margin:0\"></body></html>");
    nlohmann::json input = {{"url", server.base() + "/page.html"}, {"cases", cases}};
    std::string path = temporary(input.dump());
    std::string printed = output_of("node '" OLVIK_APP_ORACLES "/chromium_webfont_spans.mjs' '" + path + "'");
    fs::remove(path);
    return nlohmann::json::parse(printed, nullptr, false);
}

// Ours: the rules fetched, registered and known to the resolver, each span shaped and its advance
// rounded up to Chromium's 1/64 px layout unit; compared with Chromium's widths.
void expect_chromium_widths(const std::vector<std::vector<design_core::Declaration>>& rules,
                            const olvik::webfonts::RangesMap& ranges, const std::vector<Span>& spans,
                            const nlohmann::json& widths) {
    // Output that could not be parsed is a discarded value, not an array, so it stops here before
    // any width is read.
    ASSERT_TRUE(widths.is_array() && widths.size() == spans.size())
        << "Chromium gave no widths (node, playwright-core and /usr/bin/chromium are needed)";
    // The sources are absolute URLs, so no base folder is given. A rule whose file cannot be
    // loaded yields no font, which the size check below would catch.
    std::vector<olvik::WebFont> fonts = olvik::webfonts::download(rules, std::nullopt, ranges);
    ASSERT_EQ(fonts.size(), rules.size());
    olvik::text::TextSystem text;
    olvik::webfonts::Registered registered;
    EXPECT_TRUE(olvik::webfonts::register_fonts(fonts, text, registered));
    olvik::FontResolver resolver;
    // The names are listed after the registration, so the files just added can be among them.
    resolver.set_installed(olvik::installed_font_names(text));
    // The fonts go in by the order of their rules, which decides between two rules of one family.
    for (const auto& font : fonts) resolver.add_web_font(font);
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(text, cache, resolver);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        design_core::TextStyle style;
        // The family is a CSS list, so "Part, Inter" gives the shaper a fallback for characters
        // outside the range of Part.
        style.font_family = design_core::Shared<design_core::FontFamily>::make(
            std::move(design_core::FontFamily::parse_css(spans[i].family)).value());
        style.font_size = spans[i].size;
        // An advance of 10.01 becomes 640.64 units, rounds up to 641 and gives 10.015625.
        // Multiples of 1/64 are exact in binary, so the widths can be compared for equality.
        double ours = std::ceil(static_cast<double>(shaper.shape(spans[i].text, style)->advance()) * 64) / 64;
        EXPECT_EQ(ours, widths[i].get<double>()) << spans[i].family << " " << spans[i].text;
    }
}

}  // namespace

TEST(WebFontsOracle, SpansInAWebFontAsChromiumLaysThemOut) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    // The process ID keeps test processes running at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("olvik-webfonts-chromium-" + std::to_string(getpid()));
    olvik::testing::LoopbackServer server(dir);
    server.serve("/brand.ttf", read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / "subset.ttf"));
    server.serve("/part.ttf", read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / "typographic.ttf"));
    const std::string css = "@font-face { font-family: Brand; src: url(" + server.base() +
                            "/brand.ttf) format(\"truetype\"); }\n"
                            "@font-face { font-family: Part; src: url(" +
                            server.base() +
                            "/part.ttf) format(\"truetype\"); unicode-range: U+0000-0060; }\n";
    // The range as a font service lists it for the family, the rule itself naming none.
    std::vector<std::vector<design_core::Declaration>> rules = {
        {{"font-family", "Brand"}, {"src", "url(" + server.base() + "/brand.ttf) format(\"truetype\")"}},
        {{"font-family", "Part"}, {"src", "url(" + server.base() + "/part.ttf) format(\"truetype\")"}}};
    // The range of Part ends at U+0060, just before "a" at U+0061. In "Hello, WORLD 123" the
    // capitals, digits, comma and spaces come from Part and the small letters from Liberation
    // Serif. The last span names no family to fall back on.
    const std::vector<Span> spans = {
        {"Brand", 16, "Hello, world"},        {"Brand", 17.5, "AVAVAV To Wa office"},
        {"Brand", 48, "The quick brown fox"}, {"Part, \"Liberation Serif\"", 16, "Hello, WORLD 123"},
        {"Part, Inter", 13, "abc ABC xyz"},   {"Part", 16, "lower UPPER"},
    };
    // Part gets its range through the map, keyed by family, and Brand has no entry and so no
    // limit. Chromium's widths are measured before the function starts its own downloads.
    expect_chromium_widths(rules, {{"Part", olvik::webfonts::unicode_ranges("U+0000-0060")}}, spans,
                           chromium_widths(server, css, spans));
    fs::remove_all(dir);
}

// Families over several @font-face rules: a rule's own unicode-range limits its file, the rule defined
// last is asked first, and one file serves every family naming it.
TEST(WebFontsOracle, FacesChosenByEachRulesRangeAsChromiumChoosesThem) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    fs::path dir = fs::temp_directory_path() / ("olvik-webfonts-ranges-" + std::to_string(getpid()));
    olvik::testing::LoopbackServer server(dir);
    for (const char* name : {"subset.ttf", "serif.ttf", "mono.ttf"})
        server.serve(std::string("/") + name, read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / name));
    const std::string base = server.base();
    struct Rule {
        std::string family, file, range;
    };
    // In "Order 12345 today" the digits, U+0030 to U+0039, come from mono.ttf and the rest from
    // serif.ttf. For Later the serif rule comes last but covers just A to Z, so in "ABC abc 123"
    // the capitals are serif and the remainder falls to mono.ttf. Twin A and Twin B name one file,
    // so the second must not lose it to the first.
    const std::vector<Rule> table = {
        {"Brand", "subset.ttf", ""},
        {"Greek Serif", "serif.ttf", "U+370-3FF"},
        {"Split", "serif.ttf", "U+0-7F"},
        {"Split", "mono.ttf", "U+30-39"},
        {"Later", "mono.ttf", "U+0-7F"},
        {"Later", "serif.ttf", "U+41-5A"},
        {"Twin A", "serif.ttf", ""},
        {"Twin B", "serif.ttf", ""},
    };
    std::string css;
    std::vector<std::vector<design_core::Declaration>> rules;
    for (const Rule& r : table) {
        std::string src = "url(" + base + "/" + r.file + ") format(\"truetype\")";
        // The style sheet for Chromium and the declarations for our side are built from the same
        // row, so they cannot drift apart. An empty range leaves the descriptor out of both, which
        // means no limit.
        css += "@font-face { font-family: \"" + r.family + "\"; src: " + src + ";" +
               (r.range.empty() ? "" : " unicode-range: " + r.range + ";") + " }\n";
        rules.push_back({{"font-family", "\"" + r.family + "\""}, {"src", src}});
        if (!r.range.empty()) rules.back().push_back({"unicode-range", r.range});
    }
    const std::vector<Span> spans = {
        {"'Greek Serif', Brand, monospace", 16, "Hello, world"},
        {"'Greek Serif', Brand, monospace", 16, "\u03b1\u03b2\u03b3 and \u03b4"},
        {"'Greek Serif', Brand, monospace", 24, " word \u03c9 "},
        {"Split, monospace", 16, "Order 12345 today"},
        {"Split, monospace", 13, "2026-12-25"},
        {"Later, serif", 16, "ABC abc 123"},
        {"'Twin B', monospace", 16, "Latin text"},
        {"'Twin A', 'Twin B'", 20, "Both names"},
    };
    // The map is empty, so a range can come from nothing but the rule itself.
    expect_chromium_widths(rules, {}, spans, chromium_widths(server, css, spans));
    fs::remove_all(dir);
}
