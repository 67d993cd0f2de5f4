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
    char path[] = "/tmp/olvik-webfonts-oracle-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    std::FILE* out = fdopen(fd, "w");
    std::fwrite(text.data(), 1, text.size(), out);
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
    for (std::size_t start = 0; start < listed.size();) {
        std::size_t end = listed.find('\n', start);
        std::string line = listed.substr(start, end - start);
        start = end == std::string::npos ? listed.size() : end + 1;
        if (fs::is_regular_file(line)) files.push_back(line);
    }
    files.push_back(std::string(OLVIK_TEST_DATA) + "/webfonts/typographic.ttf");
    ASSERT_GT(files.size(), 100u) << "the font packages of scripts/install-deps.sh are needed";
    std::string input = temporary(files.dump());
    std::string printed =
        output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/font_names.py' < '" + input + "'");
    fs::remove(input);
    nlohmann::json names = nlohmann::json::parse(printed, nullptr, false);
    ASSERT_TRUE(names.is_array() && names.size() == files.size())
        << "fontTools gave no names (Debian fonttools)";
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::optional<std::string> ours = olvik::webfonts::font_name(bytes_of(files[i].get<std::string>()));
        std::optional<std::string> theirs;
        if (!names[i].is_null()) theirs = names[i].get<std::string>();
        EXPECT_EQ(ours, theirs) << files[i];
    }
}

TEST(WebFontsOracle, SpansInAWebFontAsChromiumLaysThemOut) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    fs::path dir = fs::temp_directory_path() / ("olvik-webfonts-chromium-" + std::to_string(getpid()));
    olvik::testing::LoopbackServer server(dir);
    server.serve("/brand.ttf", read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / "subset.ttf"));
    server.serve("/part.ttf", read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / "typographic.ttf"));
    const std::string css = "@font-face { font-family: Brand; src: url(" + server.base() +
                            "/brand.ttf) format(\"truetype\"); }\n"
                            "@font-face { font-family: Part; src: url(" +
                            server.base() +
                            "/part.ttf) format(\"truetype\"); unicode-range: U+0000-0060; }\n";

    // Ours: the rules fetched, registered and known to the resolver.
    std::vector<std::vector<design_core::Declaration>> rules = {
        {{"font-family", "Brand"}, {"src", "url(" + server.base() + "/brand.ttf) format(\"truetype\")"}},
        {{"font-family", "Part"}, {"src", "url(" + server.base() + "/part.ttf) format(\"truetype\")"}}};
    std::vector<olvik::WebFont> fonts = olvik::webfonts::download(
        rules, std::nullopt, {{"Part", olvik::webfonts::unicode_ranges("U+0000-0060")}});
    ASSERT_EQ(fonts.size(), 2u);
    olvik::text::TextSystem text;
    olvik::webfonts::Registered registered;
    EXPECT_TRUE(olvik::webfonts::register_fonts(fonts, text, registered));
    olvik::FontResolver resolver;
    resolver.set_installed(olvik::installed_font_names(text));
    for (const auto& font : fonts) resolver.add_web_font(font);
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(text, cache, resolver);

    struct Span {
        std::string family;
        float size;
        std::string text;
    };
    const std::vector<Span> spans = {
        {"Brand", 16, "Hello, world"},        {"Brand", 17.5, "AVAVAV To Wa office"},
        {"Brand", 48, "The quick brown fox"}, {"Part, \"Liberation Serif\"", 16, "Hello, WORLD 123"},
        {"Part, Inter", 13, "abc ABC xyz"},   {"Part", 16, "lower UPPER"},
    };
    nlohmann::json cases = nlohmann::json::array();
    for (const Span& s : spans) {
        cases.push_back({{"family", s.family},
                         {"size", s.size},
                         {"weight", 400},
                         {"style", "normal"},
                         {"css", ""},
                         {"text", s.text}});
    }
    server.serve("/page.html", "<!doctype html><html><head><style>" + css +
                                   "</style></head><body style=\"margin:0\"></body></html>");
    nlohmann::json input = {{"url", server.base() + "/page.html"}, {"cases", cases}};
    std::string path = temporary(input.dump());
    std::string printed = output_of("node '" OLVIK_APP_ORACLES "/chromium_webfont_spans.mjs' '" + path + "'");
    fs::remove(path);
    nlohmann::json widths = nlohmann::json::parse(printed, nullptr, false);
    ASSERT_TRUE(widths.is_array() && widths.size() == spans.size())
        << "Chromium gave no widths (node, playwright-core and /usr/bin/chromium are needed)";
    for (std::size_t i = 0; i < spans.size(); ++i) {
        design_core::TextStyle style;
        style.font_family = design_core::Shared<design_core::FontFamily>::make(
            std::move(design_core::FontFamily::parse_css(spans[i].family)).value());
        style.font_size = spans[i].size;
        double ours = std::ceil(static_cast<double>(shaper.shape(spans[i].text, style)->advance()) * 64) / 64;
        EXPECT_EQ(ours, widths[i].get<double>()) << spans[i].family << " " << spans[i].text;
    }
    fs::remove_all(dir);
}
