/*
 * Checks that a design snapshot written as an encrypted file comes back unchanged, and that
 * damaged or partial contents are handled entry by entry. Most tests build a snapshot, write it
 * with write_olvik under a generated key, reopen the file with the same key and compare the raw
 * entries, and some then pass the bundle on to prepare_bundle. The tests of malformed input skip
 * the file and build the bundle in memory. The fixture replaces the HTML writer, which is shared
 * by the whole program, so it has to be installed before a test writes and cleared afterwards.
 */
#include "app/file/bundle.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "design-core/html/writer.h"
#include "design-file/support/process.h"
#include "support/scratch_dir.h"

namespace olvik::file {
namespace {

namespace fs = std::filesystem;
using design_file::EntryView;

const design_file::KeyParams cheap{8, 1, 1};

// Copies the text into a shared buffer. A string literal passed here ends at its first NUL, so
// binary samples that contain NULs need an explicit length, as tiny_gif has.
SharedBytes bytes_of(std::string_view text) { return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()); }
EmbedSource held(std::string_view text) { return {EmbedSource::Kind::Bytes, bytes_of(text), {}}; }
// Carries only a path and no bytes, so the file is first looked for when the design is written.
// That lets a test name a file that does not exist.
EmbedSource file_at(std::string path) { return {EmbedSource::Kind::Path, nullptr, std::move(path)}; }
text::FontBytes font_of(std::string_view text) { return text::FontBytes::make(text.begin(), text.end()); }
std::string text_of(const text::FontBytes& bytes) { return std::string(bytes->begin(), bytes->end()); }

// A whole 1 by 1 GIF: the image check reads its size.
const std::string tiny_gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                           "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
                           43);

class Bundle : public ::testing::Test {
protected:
    // Installs a writer with short, predictable output before each test. The font, the title and
    // the page count all appear in it, so one string comparison shows that each of them reached
    // the writer.
    void SetUp() override {
        dir_ = testing::scratch_dir("bundle");
        set_stored_html_writer([](const design_core::Document& document, std::string_view font, std::string_view title) {
            return "<!--olvik--><html data-font=\"" + std::string(font) + "\"><title>" + std::string(title) +
                   "</title><body data-pages=\"" + std::to_string(document.pages().size()) + "\"></body></html>";
        });
    }
    // The writer outlives the fixture, so it is cleared here; otherwise later tests in the same
    // process would still get the stub's HTML.
    void TearDown() override {
        set_stored_html_writer({});
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The values are picked for their edge cases: 0.1f is not exact in binary, the second page
    // name needs both UTF-8 and quote escaping, and one font has coverage ranges while the other
    // has none. The document itself keeps its default single page, although pages_json names two.
    SaveSnapshot snapshot() const {
        SaveSnapshot s;
        s.default_font = "Inter";
        s.title = "Card";
        s.view_json = view_json({0.1f, -12.5f, 3.25f, 1, "#f4f4f5"});
        s.pages_json = pages_json({"Home", "Détails \"quoted\""});
        s.images = {{"https://example.com/a.png", held("\x89PNG\r\n\x1a\nimage a")}};
        s.fonts = {{"Inter", "Inter Regular", std::vector<UnicodeRange>{{32, 126}, {160, 255}}, font_of("font zero")},
                   {"Mono", "Mono Bold", std::nullopt, font_of("font one")}};
        s.revision = 7;
        return s;
    }

    // Opens the file with the file library alone, so a test sees the entries as stored, before
    // prepare_bundle interprets them.
    static design_file::Bundle reopen(const std::string& file, const design_file::FileKey& key) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        auto opened = design_file::open(bytes, key);
        EXPECT_TRUE(opened.ok());
        return std::move(opened.value());
    }

    fs::path dir_;
};

TEST(BundleJson, NumbersAsReprWritesThem) {
    // Whole numbers keep a trailing ".0" and negative zero keeps its sign. Exponents appear at
    // 1e16 and at 1e-5, while 0.0001 stays in plain form. A float is widened first, so 0.1f shows
    // the digits of its nearest double. NaN and infinity become null because JSON has no form for
    // them.
    const std::pair<double, const char*> rows[] = {
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {2.5, "2.5"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {123456789.0, "123456789.0"},
        {1e16, "1e+16"},
        {1234567890123456.0, "1234567890123456.0"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.4028234663852886e+38"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (auto [value, text] : rows) EXPECT_EQ(json_number(value), text) << value;
    // The page is an integer and gets no ".0", unlike the zoom and pan values beside it.
    EXPECT_EQ(view_json({1.0f, 0.0f, -0.5f, 2, std::nullopt}), "{\"zoom\":1.0,\"pan_x\":0.0,\"pan_y\":-0.5,\"page\":2,\"canvas\":null}");
    EXPECT_EQ(pages_json({}), "[]");
    // The file name comes from the font's position in the list, not from its family or name.
    EXPECT_EQ(fonts_json({{"A", "A 1", std::nullopt, {}}}),
              "[{\"family\":\"A\",\"name\":\"A 1\",\"file\":\"fonts/0\",\"coverage\":null}]");
}

TEST_F(Bundle, WritesEntriesInOrderAndReadsThemBack) {
    auto key = design_file::FileKey::generate("bundle passphrase", cheap);
    ASSERT_TRUE(key.ok());
    // Binary mode and the string's stored length keep the NUL bytes, so the file on disk has all
    // 43 bytes.
    std::ofstream(path("local.gif"), std::ios::binary) << tiny_gif;
    std::ofstream(path("not-image.png"), std::ios::binary) << "plain text";
    auto s = snapshot();
    s.images.push_back({"local.gif", file_at(path("local.gif"))});
    // The name ends in .png but the content is plain text. The image is left out, so the content
    // decides and not the extension.
    s.images.push_back({"broken.png", file_at(path("not-image.png"))});
    s.images.push_back({"missing.png", file_at(path("missing.png"))});
    // With the 7 characters of "assets/" this name makes an entry name of 65535 bytes, the largest
    // length that fits in 16 bits, and it is kept. The next one reaches 65536 and is dropped
    // without failing the write.
    s.images.push_back({std::string(65528, 'a'), held("GIF89a longest")});
    s.images.push_back({std::string(65529, 'b'), held("GIF89a too long")});
    auto written = write_olvik(s, *key, path("design.olvik"));
    ASSERT_TRUE(written.ok()) << written.error();
    // The result lists only the image that was read from a path and stored. Images already held in
    // memory are not in it, nor are the broken and missing files.
    ASSERT_EQ(written.value().size(), 1u);
    EXPECT_EQ(written.value()[0].first, "local.gif");

    auto bundle = reopen(path("design.olvik"), *key);
    std::vector<std::string> names;
    // Shortens the 65535-byte name so that a failed comparison stays readable.
    for (const auto& entry : bundle.entries) names.push_back(entry.name.size() > 100 ? "assets/<65528>" : entry.name);
    // Images keep the snapshot's order and the skipped ones leave no gap. The font files come
    // before fonts.json, which refers to them by name.
    EXPECT_EQ(names, (std::vector<std::string>{"document.html", "view.json", "pages.json", "assets/https://example.com/a.png",
                                               "assets/local.gif", "assets/<65528>", "fonts/0", "fonts/1", "fonts.json"}));
    // The page count is 1 because the stub counts the document's own pages, while the two names
    // exist only in pages.json.
    EXPECT_EQ(bundle.find("document.html")->text(),
              "<!--olvik--><html data-font=\"Inter\"><title>Card</title><body data-pages=\"1\"></body></html>");
    EXPECT_EQ(bundle.find("view.json")->text(),
              "{\"zoom\":0.10000000149011612,\"pan_x\":-12.5,\"pan_y\":3.25,\"page\":1,\"canvas\":\"#f4f4f5\"}");
    EXPECT_EQ(bundle.find("fonts.json")->text(),
              "[{\"family\":\"Inter\",\"name\":\"Inter Regular\",\"file\":\"fonts/0\",\"coverage\":[[32,126],[160,255]]},"
              "{\"family\":\"Mono\",\"name\":\"Mono Bold\",\"file\":\"fonts/1\",\"coverage\":null}]");

    // The bundle is moved from here, so every check on its raw entries has to come before this
    // line.
    auto prepared = prepare_bundle(std::move(bundle));
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    const auto& pages = prepared->document.pages();
    // The stub HTML says nothing of page names, so both pages come from pages.json.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, "Home");
    EXPECT_EQ(pages[1].name, "Détails \"quoted\"");
    ASSERT_TRUE(prepared->document.canvas_color().has_value());
    // The stub HTML holds no colour either, so this one was taken from view.json. Both sides go
    // through to_css so that they are compared in the same notation.
    EXPECT_EQ(prepared->document.canvas_color()->to_css(), design_core::Color::parse("#f4f4f5")->to_css());
    EXPECT_EQ((*prepared->view)["page"], 1);
    ASSERT_EQ(prepared->fonts.size(), 2u);
    EXPECT_EQ(prepared->fonts[0].ranges, s.fonts[0].ranges);
    EXPECT_EQ(prepared->fonts[1].ranges, std::nullopt);
    EXPECT_EQ(text_of(prepared->fonts[1].data), "font one");
    // The three are the PNG held in memory, local.gif and the image with the longest name. Their
    // keys have lost the "assets/" prefix.
    EXPECT_EQ(prepared->images.size(), 3u);
    // Built from iterators so that the NUL bytes inside the GIF are compared too.
    EXPECT_EQ(std::string(prepared->images["local.gif"]->begin(), prepared->images["local.gif"]->end()), tiny_gif);
}

TEST_F(Bundle, NoFontsNoFontsJson) {
    auto key = design_file::FileKey::generate("bundle passphrase", cheap);
    auto s = snapshot();
    s.fonts.clear();
    ASSERT_TRUE(write_olvik(s, *key, path("plain.olvik")).ok());
    auto bundle = reopen(path("plain.olvik"), *key);
    EXPECT_EQ(bundle.find("fonts.json"), nullptr);
    // A bundle without fonts.json still prepares; it just yields an empty font list.
    EXPECT_TRUE(prepare_bundle(std::move(bundle))->fonts.empty());
}

// Without a replacement the program's own writer makes document.html: the stored form of the design.
TEST_F(Bundle, TheInstalledWriterStoresTheDesignsPage) {
    // Undoes the stub that SetUp installed, and must run before the write.
    set_stored_html_writer({});
    auto key = design_file::FileKey::generate("bundle passphrase", cheap);
    auto s = snapshot();
    // The ampersand makes escaping visible: the snapshot holds the plain title and the writer
    // turns it into &amp;.
    s.title = "Moodboard & notes";
    ASSERT_TRUE(write_olvik(s, *key, path("written.olvik")).ok());
    auto bundle = reopen(path("written.olvik"), *key);
    ASSERT_NE(bundle.find("document.html"), nullptr);
    std::string html(bundle.find("document.html")->text());
    EXPECT_EQ(html, design_core::html::document_to_html(s.document, {}, "Inter", "Moodboard & notes", false));
    EXPECT_NE(html.find("<title>Moodboard &amp; notes</title>"), std::string::npos) << html;
}

// A sealed file larger than what opening reads is refused before anything is written.
TEST_F(Bundle, ADesignOpeningCouldNotReadIsNotWritten) {
    auto key = design_file::FileKey::generate("bundle passphrase", cheap);
    std::ofstream(path("kept.olvik")) << "old";
    // The last argument lowers the size limit to 100 bytes, so the refusal can be tested with a
    // small design. The message still names the 512 MiB limit, as its text does not depend on the
    // argument.
    auto refused = write_olvik(snapshot(), *key, path("kept.olvik"), 100);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the design is larger than 512 MiB, the largest design file that can be opened");
    // Three bytes is the length of "old": the earlier file at that path survives a refused save.
    EXPECT_EQ(fs::file_size(path("kept.olvik")), 3u);
    // One entry in the directory means that no temporary file was left beside the kept one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Makes a bundle without a key or a file, so tests can hold entries that write_olvik would not
// produce. The view spans the whole string, so NUL bytes inside it are kept.
design_file::Bundle bundle_of(std::vector<std::pair<std::string, std::string>> entries) {
    design_file::Bundle bundle;
    for (auto& [name, data] : entries) bundle.entries.push_back({name, design_file::SecretBytes(std::string_view(data))});
    return bundle;
}

TEST(BundlePrepare, MissingAndMalformedEntries) {
    EXPECT_EQ(prepare_bundle(bundle_of({{"view.json", "{}"}})).error(), "the file has no design in it");
    // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that is cut off here.
    EXPECT_EQ(prepare_bundle(bundle_of({{"document.html", "caf\xE9"}})).error(), "the design is not valid text");
    // UTF-8 as Unicode §3.9 has it: no overlong form, surrogate, value past U+10FFFF or cut sequence.
    const std::pair<std::string, bool> texts[] = {
        {"<p>\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9</p>", true},
        {std::string("<p>a\0b</p>", 10), true},
        {"<p>\xC0\xAF</p>", false},
        {"<p>\xE0\x80\xAF</p>", false},
        {"<p>\xED\xA0\x80</p>", false},
        {"<p>\xF4\x90\x80\x80</p>", false},
        {"<p>\xE2\x82", false},
        {"<p>\x80</p>", false},
    };
    // The text with a NUL is given its length of 10, or it would end after "<p>a"; a NUL counts as
    // valid text.
    for (const auto& [text, valid] : texts) {
        auto prepared = prepare_bundle(bundle_of({{"document.html", text}}));
        EXPECT_EQ(prepared.ok(), valid) << text;
        // The error is read only after a real failure, so a text accepted by mistake reports one
        // mismatch and the loop goes on.
        if (!valid && !prepared.ok()) {
            EXPECT_EQ(prepared.error(), "the design is not valid text");
        }
    }
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::size_t pages, fonts, images;
        bool view;
    };
    // Only document.html is required: a malformed or unknown extra entry leaves the design usable,
    // with one page and no view. In the font case, A names no file and B names an absent one, so
    // both are dropped and C and D remain. A parsed view is kept even when its page, 5, is beyond
    // the two pages. The shared-file check below picks its case by index 5, so new cases belong
    // after it.
    const Case cases[] = {
        {"only the design", {{"document.html", "<p>x</p>"}}, 1, 0, 0, false},
        {"pages not strings", {{"document.html", ""}, {"pages.json", "[\"a\", 1]"}}, 1, 0, 0, false},
        {"pages not JSON", {{"document.html", ""}, {"pages.json", "[\"a\""}}, 1, 0, 0, false},
        {"view not JSON", {{"document.html", ""}, {"view.json", "{zoom"}}, 1, 0, 0, false},
        {"unknown entry", {{"document.html", ""}, {"notes.txt", "hello"}}, 1, 0, 0, false},
        {"fonts: no file, missing file, shared file",
         {{"document.html", ""},
          {"fonts/0", "bytes"},
          {"fonts.json",
           R"([{"family":"A","name":"A"},{"family":"B","name":"B","file":"fonts/9"},)"
           R"({"family":"C","name":"C","file":"fonts/0"},{"family":"D","name":"D","file":"fonts/0","coverage":[[1,2,3]]}])"}},
         1, 2, 0, false},
        {"a font file under assets/ is an image too",
         {{"document.html", ""}, {"assets/f.woff2", "w"}, {"fonts.json", R"([{"family":"A","name":"A","file":"assets/f.woff2"}])"}},
         1, 1, 1, false},
        {"two pages, a view", {{"document.html", ""}, {"pages.json", "[\"a\",\"b\"]"}, {"view.json", "{\"page\":5}"}}, 2, 0, 0, true},
    };
    for (const auto& c : cases) {
        auto prepared = prepare_bundle(bundle_of(c.entries));
        ASSERT_TRUE(prepared.ok()) << c.what;
        EXPECT_EQ(prepared->document.pages().size(), c.pages) << c.what;
        EXPECT_EQ(prepared->fonts.size(), c.fonts) << c.what;
        EXPECT_EQ(prepared->images.size(), c.images) << c.what;
        EXPECT_EQ(prepared->view.has_value(), c.view) << c.what;
    }
    auto shared = prepare_bundle(bundle_of(cases[5].entries));
    // C and D name the same entry, so they must share one buffer and not hold two copies.
    EXPECT_TRUE(shared->fonts[0].data.same(shared->fonts[1].data));
    // D's coverage holds a triple where a pair is expected, so the font is kept with its coverage
    // treated as absent.
    EXPECT_EQ(shared->fonts[1].ranges, std::nullopt);
}

// The Python reader lists a saved design's entries in order, and its view.json equals the one Python
// builds from the float32 values with repr.
TEST_F(Bundle, OracleReadsSavedDesigns) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    // Covers a negative zero, a value that prints with an exponent, the largest float and the
    // smallest subnormal one, where float and double formatting are most likely to differ.
    const float values[][3] = {{0.1f, -12.5f, 3.25f}, {1.0f, 0.0f, -0.0f}, {0.33333334f, 1e-5f, 123456.789f},
                               {3.4028235e38f, 1e-45f, 7.0f}};
    auto key = design_file::FileKey::generate("oracle passphrase", cheap);
    for (const auto& v : values) {
        auto s = snapshot();
        s.view_json = view_json({v[0], v[1], v[2], 0, std::nullopt});
        ASSERT_TRUE(write_olvik(s, *key, path("saved.olvik")).ok());
        std::vector<std::string> oracle = {"/usr/bin/python3", OLVIK_FILE_ORACLE_SCRIPT};
        auto listed = olvik_test::run({oracle[0], oracle[1], "open", path("saved.olvik")}, "oracle passphrase");
        ASSERT_EQ(listed.status, 0) << listed.err;
        std::string names;
        // Each output line starts with the entry name, followed by a tab. The step to the next
        // line relies on every line ending in a newline.
        for (std::size_t at = 0; at < listed.out.size();) {
            std::size_t end = listed.out.find('\n', at);
            names += listed.out.substr(at, listed.out.find('\t', at) - at) + ",";
            at = end + 1;
        }
        EXPECT_EQ(names, "document.html,view.json,pages.json,assets/https://example.com/a.png,fonts/0,fonts/1,fonts.json,");
        auto view = olvik_test::run({oracle[0], oracle[1], "extract", path("saved.olvik"), "view.json"}, "oracle passphrase");
        char script[512];
        // %a prints the exact value in hexadecimal, so no decimal rounding happens on the way to
        // Python. Packing and unpacking as 'f' gives the same float32 widened to a double, and the
        // separators drop the spaces json.dumps would add.
        std::snprintf(script, sizeof script,
                      "import json, struct\n"
                      "f = lambda x: struct.unpack('f', struct.pack('f', float.fromhex(x)))[0]\n"
                      "print(json.dumps({'zoom': f('%a'), 'pan_x': f('%a'), 'pan_y': f('%a'), 'page': 0, 'canvas': None},"
                      " separators=(',', ':')), end='')\n",
                      static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
        auto expected = olvik_test::run({"/usr/bin/python3", "-c", script});
        ASSERT_EQ(expected.status, 0) << expected.err;
        // Compares the text and not parsed numbers, so a different spelling of an equal value,
        // such as 0.0 for -0.0, also fails.
        EXPECT_EQ(view.out, expected.out);
    }
}

}  // namespace
}  // namespace olvik::file
