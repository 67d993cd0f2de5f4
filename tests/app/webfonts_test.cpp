// Web fonts: sources chosen, fetched (a loopback server, data: URLs, files), named and registered.
#include "app/net/webfonts.h"

#include <sodium.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/text/shaper.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;
using olvik::WebFont;
using olvik::webfonts::candidates;
using olvik::webfonts::download;
using olvik::webfonts::unicode_ranges;
using Rule = std::vector<design_core::Declaration>;

namespace {

const fs::path kFixtures = fs::path(OLVIK_TEST_DATA) / "webfonts";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string base64(const std::string& bytes) {
    // The length macro counts the terminating NUL, and this variant is the standard alphabet with
    // "=" padding.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

Rule rule(std::string family, std::string src) {
    return {{"font-family", std::move(family)}, {"src", std::move(src)}};
}

// Downloads block, and the program runs them off the UI thread; a Qt application left by an earlier test
// in this process would make the test's own thread the UI thread, so they run on a thread of their own.
std::vector<WebFont> download_off_ui(const std::vector<Rule>& rules, std::optional<std::string> base,
                                     const olvik::webfonts::RangesMap& ranges) {
    std::vector<WebFont> fonts;
    // The thread is joined at once, so the references it captures outlive it and the fonts are
    // complete on return.
    std::thread([&] { fonts = download(rules, std::move(base), ranges); }).join();
    return fonts;
}

olvik::text::FontBytes bytes_of(const fs::path& path) {
    std::string text = read_text(path);
    return olvik::text::FontBytes::make(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Gives each test a page folder holding one font file and a loopback server offering four. No
// missing.ttf is served, and tests rely on that for a failing download.
class WebFontsFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("olvik-webfonts-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "page" / "fonts");
        // copy_file throws if the target exists, and the folder's name is the same for every test
        // of a process, so TearDown has to clear it in between.
        fs::copy_file(kFixtures / "subset.ttf", dir_ / "page" / "fonts" / "subset.ttf");
        server_ = std::make_unique<olvik::testing::LoopbackServer>(dir_ / "http");
        for (const char* name : {"subset.ttf", "subset.woff", "subset.woff2", "typographic.ttf"}) {
            server_->serve(std::string("/") + name, read_text(kFixtures / name));
        }
    }
    void TearDown() override {
        // The server goes first because its folder lies inside the one removed next.
        server_.reset();
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::unique_ptr<olvik::testing::LoopbackServer> server_;
};

}  // namespace

TEST(WebFonts, CandidatesBestFormatFirst) {
    struct Case {
        const char* src;
        std::vector<std::string> urls;
    };
    // A source known to be TrueType or OpenType comes first, one of unknown format next, and WOFF2
    // behind both; equal ranks keep the order they were written in. So "y" and "Z.TTF", both
    // unknown, stay in order ahead of x.woff2. A local() source gives no URL.
    const Case cases[] = {
        {R"(url(a.woff2) format("woff2"), url(a.woff) format("woff"), url(a.ttf) format("truetype"))",
         {"a.ttf", "a.woff", "a.woff2"}},
        // Quotes keep the spaces inside them: " b.otf " has no ".otf" ending; the format hint ranks c.bin.
        {R"(local("Brand"), URL( ' b.otf ' ), url("c.bin") format("opentype"))", {"c.bin", " b.otf "}},
        {R"(url(x.woff2), url(y), url(Z.TTF))", {"y", "Z.TTF", "x.woff2"}},  // endings compare by case
        {R"(url("data:font/ttf;base64,AAA=") format("truetype"), url(open)",
         {"data:font/ttf;base64,AAA=", "open"}},
        {"local(Brand)", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(candidates(c.src), c.urls) << c.src;
}

TEST(WebFonts, UnicodeRanges) {
    using R = std::vector<olvik::UnicodeRange>;
    EXPECT_EQ(unicode_ranges("U+0000-00FF, U+0131, U+4??"), (R{{0x0, 0xFF}, {0x131, 0x131}, {0x400, 0x4FF}}));
    // Items that cannot be read are dropped without losing the others: no "U+" prefix, a digit
    // that is not hexadecimal, an open end. The prefix may be in lower case, a second plus is
    // accepted, and a reversed range is kept as written.
    EXPECT_EQ(unicode_ranges("0041, U+00G1, U+0041-, u+30-20, U++41"), (R{{0x30, 0x20}, {0x41, 0x41}}));
    // The bounds are 32-bit values: 0xFFFFFFFF fits, and the number one above it is dropped rather
    // than wrapped to 0.
    EXPECT_EQ(unicode_ranges("U+100000000, U+FFFFFFFF"), (R{{0xFFFFFFFF, 0xFFFFFFFF}}));
    EXPECT_EQ(unicode_ranges(""), R{});
}

TEST_F(WebFontsFiles, TheTrueTypeSourceAloneIsFetched) {
    std::string base = server_->base();
    // Of these seven rules three give a font. Web Only and Missing have no source that loads as a
    // font, and the last two lack a family or a source.
    std::vector<Rule> rules = {
        rule(" 'Brand Sans' ", "url(" + base + "/subset.woff2) format(\"woff2\"), url(" + base +
                                   "/subset.woff) format(\"woff\"), url(" + base +
                                   "/subset.ttf) format(\"truetype\")"),
        // The same URL again (another weight of one file): fetched once, the file serves both rules.
        {{"font-family", "Brand Sans"}, {"font-weight", "700"}, {"src", "url(" + base + "/subset.ttf)"}},
        // WOFF and WOFF2 are not read.
        rule("Web Only", "url(" + base + "/subset.woff2), url(" + base + "/subset.woff)"),
        rule("Typo", "url(" + base + "/typographic.ttf)"),
        rule("Missing", "url(" + base + "/missing.ttf)"),
        {{"src", "url(" + base + "/typographic.ttf)"}},
        {{"font-family", "No Source"}},
    };
    // The map is keyed by the bare family name, while the first rule writes it in quotes with
    // spaces around.
    olvik::webfonts::RangesMap ranges{{"Brand Sans", {{0x20, 0x7E}}}};
    std::vector<WebFont> fonts = download_off_ui(rules, std::nullopt, ranges);
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].family, "Brand Sans");
    // The name is read from the file, while the family is what the page calls it.
    EXPECT_EQ(fonts[0].name, "DejaVu Sans");
    EXPECT_EQ(fonts[0].ranges, (std::vector<olvik::UnicodeRange>{{0x20, 0x7E}}));
    EXPECT_EQ(*fonts[0].data, *bytes_of(kFixtures / "subset.ttf"));
    EXPECT_TRUE(fonts[1].data.same(fonts[0].data));
    EXPECT_EQ(fonts[2].family, "Typo");
    EXPECT_EQ(fonts[2].name, "Olvik Typographic");  // name ID 16 before ID 1
    EXPECT_EQ(fonts[2].ranges, std::nullopt);
    std::vector<std::string> paths;
    // A logged request starts with its path, and a tab ends it.
    for (const std::string& line : server_->requests()) paths.push_back(line.substr(0, line.find('\t')));
    // Brand Sans asks for its TrueType file and stops there; the two WOFF requests come from Web
    // Only, which tries WOFF before WOFF2 although it lists them the other way round. The rule
    // without a family causes no request for its file.
    EXPECT_EQ(paths, (std::vector<std::string>{"/subset.ttf", "/subset.woff", "/subset.woff2",
                                               "/typographic.ttf", "/missing.ttf"}));
}

TEST_F(WebFontsFiles, EachRuleKeepsItsOwnRangeAndFilesServeEveryFamilyNamingThem) {
    std::string base = server_->base();
    // The two rules for Split share a family but differ in file and range, so they must stay
    // separate fonts. The spaces around the first range are ignored.
    std::vector<Rule> rules = {
        {{"font-family", "Greek Serif"}, {"src", "url(" + base + "/subset.ttf)"}, {"unicode-range", " U+370-3FF "}},
        {{"font-family", "Split"}, {"src", "url(" + base + "/subset.ttf)"}, {"unicode-range", "U+0-7F"}},
        {{"font-family", "Split"}, {"src", "url(" + base + "/typographic.ttf)"}, {"unicode-range", "U+30-39"}},
        rule("Twin", "url(" + base + "/typographic.ttf)"),
    };
    // A font service's list for a family gives way to the rule's own descriptor.
    olvik::webfonts::RangesMap ranges{{"Greek Serif", {{0x20, 0x7E}}}};
    std::vector<WebFont> fonts = download_off_ui(rules, std::nullopt, ranges);
    using Ranges = std::optional<std::vector<olvik::UnicodeRange>>;
    struct Expected {
        std::string family, name;
        Ranges ranges;
    };
    // Fonts come back in the order of the rules. Greek Serif keeps 0x370 to 0x3FF from its
    // descriptor, not 0x20 to 0x7E from the map, and Twin has neither and so no range.
    std::vector<Expected> expected = {{"Greek Serif", "DejaVu Sans", Ranges{{{0x370, 0x3FF}}}},
                                      {"Split", "DejaVu Sans", Ranges{{{0, 0x7F}}}},
                                      {"Split", "Olvik Typographic", Ranges{{{0x30, 0x39}}}},
                                      {"Twin", "Olvik Typographic", std::nullopt}};
    ASSERT_EQ(fonts.size(), expected.size());
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i].family, expected[i].family) << i;
        EXPECT_EQ(fonts[i].name, expected[i].name) << i;
        EXPECT_EQ(fonts[i].ranges, expected[i].ranges) << i;
    }
    EXPECT_EQ(server_->requests().size(), 2u);  // each file fetched once
}

TEST_F(WebFontsFiles, DataUrlsAndLocalFiles) {
    const std::string font = read_text(kFixtures / "subset.ttf");
    const std::string encoded = base64(font);
    // The case without padding tests something just when the font's length is not a multiple of
    // three, which this makes sure of.
    ASSERT_EQ(encoded.back(), '=');
    std::string unpadded = encoded;
    while (unpadded.back() == '=') unpadded.pop_back();
    const std::string page = (dir_ / "page").string();
    // Opening a FIFO that has no writer normally blocks, so a loader that simply opened this path
    // would hang the test.
    ASSERT_EQ(mkfifo((dir_ / "page" / "fifo.ttf").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string src;
        std::optional<std::string> base;
        bool found;
    };
    // White space around the base64 text is ignored, but inside it spoils the data, as does
    // missing padding. A relative path needs a base, a file: URL with an absolute path ignores it,
    // and a path must lead to a regular file.
    const std::vector<Case> cases = {
        {"data URL with a charset", "url(\"data:font/ttf;charset=utf-8;base64," + encoded + "\")",
         std::nullopt, true},
        {"data URL with white space around", "url(data:font/ttf;base64,  " + encoded + "  )", std::nullopt,
         true},
        {"data URL without base64", "url(data:font/ttf," + encoded + ")", std::nullopt, false},
        {"data URL without padding", "url(data:font/ttf;base64," + unpadded + ")", std::nullopt, false},
        {"data URL with white space inside",
         "url(data:font/ttf;base64," + encoded.substr(0, 8) + " " + encoded.substr(8) + ")", std::nullopt,
         false},
        {"relative path without a base", "url(fonts/subset.ttf)", std::nullopt, false},
        {"relative path under the base", "url(fonts/subset.ttf)", page, true},
        {"file: URL with an absolute path", "url(file://" + page + "/fonts/subset.ttf)",
         std::string("/nowhere"), true},
        {"a folder", "url(fonts)", page, false},
        {"a FIFO", "url(fifo.ttf)", page, false},
    };
    for (const Case& c : cases) {
        std::vector<WebFont> fonts = download_off_ui({rule("Brand", c.src)}, c.base, {});
        // Stops before fonts[0] is read from an empty list.
        ASSERT_EQ(fonts.size(), c.found ? 1u : 0u) << c.what;
        if (c.found) {
            // An equal size shows that the whole file was decoded or read, not just enough of it
            // to find a name.
            EXPECT_EQ(fonts[0].data->size(), font.size()) << c.what;
        }
    }
}

TEST_F(WebFontsFiles, ThousandsOfCandidatesAndAHugeDataUrl) {
    std::string src;
    // From i = 1000 on the text has eight characters, such as "AAAA1000", which is valid base64
    // for six bytes and still no font. Shorter numbers leave a length that is not a multiple of
    // four.
    for (int i = 0; i < 5000; ++i) src += "url(data:font/ttf;base64,AAAA" + std::to_string(i) + "), ";
    // 200,000,000 letters A stand for 150,000,000 zero bytes: well-formed base64, but not the
    // start of a font.
    src += "url(data:font/ttf;base64," + std::string(200'000'000, 'A') + ")";
    EXPECT_TRUE(download_off_ui({rule("Brand", src)}, std::nullopt, {}).empty());
}

TEST(WebFonts, RegistersEachFileOnce) {
    olvik::text::TextSystem text;
    olvik::webfonts::Registered registered;
    WebFont font{"Brand", "DejaVu Sans", std::nullopt, bytes_of(kFixtures / "subset.ttf")};
    // The bytes are copied into a buffer of their own and the family differs, so the two fonts can
    // match by content alone.
    WebFont same_bytes{"Other", "DejaVu Sans", std::nullopt,
                       olvik::text::FontBytes::make(std::vector<std::uint8_t>(*font.data))};
    // The duplicate is dropped within one batch too, before anything has been registered.
    EXPECT_EQ(olvik::webfonts::unregistered({font, same_bytes}, registered).size(), 1u);
    EXPECT_TRUE(olvik::webfonts::register_fonts({font, same_bytes}, text, registered));
    EXPECT_TRUE(registered.contains(olvik::webfonts::font_hash(font)));
    EXPECT_FALSE(olvik::webfonts::register_fonts({font}, text, registered));  // nothing new: not handed over

    // A refused batch registers nothing and is offered again.
    WebFont broken{"Broken", "Broken", std::nullopt,
                   olvik::text::FontBytes::make(std::vector<std::uint8_t>(4096, 7))};
    // A good font placed ahead of the broken one shows that the batch is refused as a whole: its
    // hash must stay out of the registered set even though its own bytes are fine.
    WebFont typographic{"Typo", "Olvik Typographic", std::nullopt, bytes_of(kFixtures / "typographic.ttf")};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(olvik::webfonts::register_fonts({typographic, broken}, text, registered));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "could not load web fonts: unknown file format\n");
    EXPECT_FALSE(registered.contains(olvik::webfonts::font_hash(typographic)));
    EXPECT_EQ(olvik::webfonts::unregistered({typographic, broken}, registered).size(), 2u);
    // The same font passes without the broken one, so the refusal left nothing behind that would
    // block a second try.
    EXPECT_TRUE(olvik::webfonts::register_fonts({typographic}, text, registered));
    auto names = text.all_font_names();
    // The text system lists the font under the name in its file, not under the page's family
    // "Typo".
    EXPECT_NE(std::find(names.begin(), names.end(), "Olvik Typographic"), names.end());
}

// The WOFF and WOFF2 files give no name because their compressed wrappers are not unpacked. Data
// that ends right after a valid "OTTO" tag, and no data at all, also give an empty result instead
// of a read past the end.
TEST(WebFonts, OnlySfntDataIsAFont) {
    EXPECT_EQ(olvik::webfonts::font_name(bytes_of(kFixtures / "subset.ttf")), "DejaVu Sans");
    EXPECT_EQ(olvik::webfonts::font_name(bytes_of(kFixtures / "subset.woff")), std::nullopt);
    EXPECT_EQ(olvik::webfonts::font_name(bytes_of(kFixtures / "subset.woff2")), std::nullopt);
    EXPECT_EQ(olvik::webfonts::font_name(
                  olvik::text::FontBytes::make(std::vector<std::uint8_t>{'O', 'T', 'T', 'O'})),
              std::nullopt);
    EXPECT_EQ(olvik::webfonts::font_name({}), std::nullopt);
}

TEST(WebFonts, FilesOfOneFamilySplitByRangesShareTheText) {
    olvik::text::TextSystem text;
    olvik::webfonts::Registered registered;
    // Two files of one web font, as a page serving each unicode range apart gives them (one name).
    std::vector<olvik::UnicodeRange> ranges = {{0x20, 0x7E}, {0x370, 0x3FF}};
    // Both files carry the same name and the same two ranges, so neither can tell them apart for a
    // character; the choice has to come from the glyphs in each file.
    WebFont latin{"Brand", "DejaVu Sans", ranges, bytes_of(kFixtures / "subset.ttf")};
    WebFont greek{"Brand", "DejaVu Sans", ranges, bytes_of(kFixtures / "greek.ttf")};
    ASSERT_TRUE(olvik::webfonts::register_fonts({latin, greek}, text, registered));
    olvik::FontResolver resolver;
    resolver.set_installed(olvik::installed_font_names(text));
    resolver.add_web_font(latin);
    resolver.add_web_font(greek);
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(text, cache, resolver);
    design_core::TextStyle style;
    style.font_family =
        design_core::Shared<design_core::FontFamily>::make(design_core::FontFamily{{"Brand"}});
    // "Alpha " takes indexes 0 to 5 and the Greek letters follow from 6, which is where the
    // expected file changes below. Eight glyphs means one for each character.
    auto paragraph = shaper.shape("Alpha \u03b1\u03b2", style);
    ASSERT_EQ(paragraph->glyphs.size(), 8u);
    for (const auto& g : paragraph->glyphs) {
        auto source = text.face_source(g.font);
        ASSERT_TRUE(source);
        EXPECT_EQ(*source->bytes, g.index < 6 ? *latin.data : *greek.data) << g.index;
        // Glyph 0 is the font's missing-character glyph, so the right file alone would not be
        // enough.
        EXPECT_NE(g.glyph, 0u) << g.index;
    }
}
