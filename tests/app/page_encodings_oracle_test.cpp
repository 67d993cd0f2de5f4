// Oracle: pages written in one encoding each, opened as opening reads and imports them, against headless
// Chromium loading the same files; the text of each page's paragraph equals Chromium's innerText. Run by
// the oracle tests (OLVIK_ORACLE=1); skipped in unit runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/capture/capture.h"
#include "app/file/import.h"
#include "app/file/read.h"
#include "support/command_output.h"
#include "support/loopback_server.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Page {
    std::string name;
    std::string bytes;
    // The text a person reads, when Chromium reads the bytes differently on purpose (with the cause).
    std::optional<std::string> differs;
};

// The text of the element with the given id.
std::optional<std::string> text_of(const design_core::ParsedNode& node, const std::string& id) {
    for (const auto& [name, value] : node.attributes) {
        if (name == "id" && value == id) {
            if (auto* text = std::get_if<design_core::ParsedContent::Text>(&node.content.payload))
                return text->text;
            return std::string();
        }
    }
    if (auto* children = std::get_if<design_core::ParsedContent::Children>(&node.content.payload)) {
        for (const auto& child : children->nodes)
            if (auto found = text_of(child, id)) return found;
    }
    return std::nullopt;
}

std::string utf16(std::u16string_view units, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : units) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// One page per encoding and way of declaring it, with the paragraph "t".
std::vector<Page> encoding_pages() {
    return {
        {"utf-8",
         "<!doctype html><p id=t>caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE6\x97\xA5\xE6\x9C\xAC</p>",
         {}},
        {"utf-8-bom", "\xEF\xBB\xBF<!doctype html><p id=t>na\xC3\xAFve \xE2\x82\xAC 5</p>", {}},
        {"utf-16le-bom",
         utf16(u"<!doctype html><p id=t>\u00E9t\u00E9 \U0001F600 \u4E2D\u6587</p>", false),
         {}},
        {"utf-16be-bom", utf16(u"<!doctype html><p id=t>\u0416\u0443\u043A \u00DF</p>", true), {}},
        {"windows-1252",
         "<!doctype html><html><head><title>Caf\xE9</title></head><body><p id=t>Le caf\xE9 \x93"
         "cr\xE8me\x94 co\xFBte 3\x80 \x96 d\xE9j\xE0 vu, \xE0 bient\xF4t, na\xEFve fran\xE7"
         "ais</p></body></html>",
         {}},
        {"iso-8859-1-meta",
         "<!doctype html><meta charset=\"ISO-8859-1\"><p id=t>\xC5ngstr\xF6m \x80 \x85 gar\xE7on</p>",
         {}},
        {"shift_jis-meta",
         "<!doctype html><meta charset=\"Shift_JIS\"><p id=t>\x93\xFA\x96\x7B\x8C\xEA\x82\xCC"
         "\x83\x65\x83\x4C\x83\x58\x83\x67 \xB1\xB2</p>",
         {}},
        {"windows-1251-http-equiv",
         "<!doctype html><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1251\"><p id=t>\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0</p>",
         {}},
        {"euc-kr-meta", "<meta charset=euc-kr><p id=t>\xC7\xD1\xB1\xB9\xBE\xEE</p>", {}},
        {"gbk-meta", "<meta charset=gb2312><p id=t>\xD6\xD0\xCE\xC4</p>", {}},
        {"koi8-r-meta", "<meta charset=koi8-r><p id=t>\xF0\xD2\xC9\xD7\xC5\xD4</p>", {}},
        // Valid UTF-8 is read as UTF-8 whatever a <meta> says; Chromium follows the <meta> and shows
        // the UTF-8 bytes as windows-1252 text ("cafÃ©").
        {"lying-meta", "<!doctype html><meta charset=\"windows-1252\"><p id=t>caf\xC3\xA9</p>",
         "caf\xC3\xA9"},
    };
}

// The text of element "t" among the roots.
std::optional<std::string> text_among(const std::vector<design_core::ParsedNode>& roots) {
    std::optional<std::string> text;
    for (const auto& root : roots)
        if (!text) text = text_of(root, "t");
    return text;
}

}  // namespace

TEST(PageEncodingsOracle, OpenedTextIsChromiumsInnerText) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const fs::path dir = olvik::testing::scratch_dir("page-encodings-oracle");
    const std::vector<Page> pages = encoding_pages();
    nlohmann::json input = nlohmann::json::array();
    std::vector<std::string> ours;
    for (const Page& page : pages) {
        const fs::path file = dir / (page.name + ".html");
        std::ofstream(file, std::ios::binary) << page.bytes;
        input.push_back({{"file", file.string()}, {"id", "t"}});
        auto read = olvik::file::read(file.string(), false);
        ASSERT_TRUE(read.ok()) << page.name << ": " << read.error();
        const auto& html = std::get<olvik::file::Contents::Html>(read.value().value).text;
        olvik::file::PageImport imported =
            olvik::file::import_page(html, dir.string(), olvik::file::PagePlacement::Page, false);
        std::optional<std::string> text = text_among(imported.nodes);
        ASSERT_TRUE(text) << page.name;
        ours.push_back(*text);
    }
    std::ofstream(dir / "input.json") << input.dump();
    const std::string output = olvik::testing::output_of(
        "node '" OLVIK_APP_ORACLES "/chromium_inner_text.mjs' '" + (dir / "input.json").string() + "'");
    ASSERT_FALSE(output.empty()) << "node, playwright-core and /usr/bin/chromium are needed";
    const nlohmann::json theirs = nlohmann::json::parse(output);
    ASSERT_EQ(theirs.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].differs) {
            EXPECT_EQ(ours[i], *pages[i].differs) << pages[i].name;
            EXPECT_NE(ours[i], theirs[i].get<std::string>())
                << pages[i].name << ": Chromium reads it as we do now";
            continue;
        }
        EXPECT_EQ(ours[i], theirs[i].get<std::string>()) << pages[i].name;
    }
    fs::remove_all(dir);
}


// The same pages served on loopback and captured read as the file road reads them; a page declared only
// by its answer's Content-Type reads as Chromium reads it from the same server.
TEST(PageEncodingsOracle, CapturedTextIsTheOpenedText) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const fs::path dir = olvik::testing::scratch_dir("page-encodings-capture");
    olvik::testing::LoopbackServer server(dir);
    for (const Page& page : encoding_pages()) {
        const fs::path file = dir / (page.name + ".html");
        std::ofstream(file, std::ios::binary) << page.bytes;
        auto read = olvik::file::read(file.string(), false);
        ASSERT_TRUE(read.ok()) << page.name << ": " << read.error();
        const auto& html = std::get<olvik::file::Contents::Html>(read.value().value).text;
        const std::optional<std::string> opened =
            text_among(olvik::file::import_page(html, dir.string(), olvik::file::PagePlacement::Page, false).nodes);
        server.serve("/" + page.name + ".html", page.bytes);
        auto captured = olvik::capture::fetch(server.base() + "/" + page.name + ".html", {});
        ASSERT_TRUE(captured.ok()) << page.name << ": " << captured.error();
        EXPECT_EQ(text_among(captured.value().nodes), opened) << page.name;
    }
    // Shift_JIS named by the answer alone; the bytes name nothing, and as windows-1252 they read otherwise.
    const std::string japanese = "<!doctype html><p id=t>\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67</p>";
    server.serve("/sjis.html", japanese);
    server.serve("/sjis.html.type", "text/html; charset=Shift_JIS");
    const std::string address = server.base() + "/sjis.html";
    auto captured = olvik::capture::fetch(address, {});
    ASSERT_TRUE(captured.ok()) << captured.error();
    const std::optional<std::string> ours = text_among(captured.value().nodes);
    ASSERT_TRUE(ours);
    std::ofstream(dir / "input.json") << nlohmann::json::array({{{"url", address}, {"id", "t"}}}).dump();
    const std::string output = olvik::testing::output_of(
        "node '" OLVIK_APP_ORACLES "/chromium_inner_text.mjs' '" + (dir / "input.json").string() + "'");
    ASSERT_FALSE(output.empty()) << "node, playwright-core and /usr/bin/chromium are needed";
    const nlohmann::json theirs = nlohmann::json::parse(output);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(*ours, theirs[0].get<std::string>());
    EXPECT_EQ(*ours, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88");
    fs::remove_all(dir);
}

namespace {

const design_core::ParsedNode* node_with_id(const std::vector<design_core::ParsedNode>& nodes, const std::string& id) {
    for (const auto& node : nodes) {
        for (const auto& [name, value] : node.attributes)
            if (name == "id" && value == id) return &node;
        if (auto* children = std::get_if<design_core::ParsedContent::Children>(&node.content.payload))
            if (const auto* found = node_with_id(children->nodes, id)) return found;
    }
    return nullptr;
}

}  // namespace

// Sheets a captured page links are read in their own encoding as CSS Syntax 3 §3.2 says: a byte order
// mark, the answer's charset, an @charset rule, else the page's encoding. Each sheet gives the element
// whose title is "café" in the page's own bytes a width of 123 px only when its selector reads the same
// letters; Chromium, loading the same pages from the same server, is the judge.
TEST(PageEncodingsOracle, CapturedSheetsAreReadInTheirOwnEncoding) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const fs::path dir = olvik::testing::scratch_dir("page-encodings-sheets");
    olvik::testing::LoopbackServer server(dir);
    const std::string latin_page = "<!doctype html><meta charset=\"windows-1252\"><link rel=stylesheet href=\"s.css\">"
                                   "<div id=t title=\"caf\xE9\">x</div>";
    const std::string utf8_page = "<!doctype html><meta charset=\"utf-8\"><link rel=stylesheet href=\"s.css\">"
                                  "<div id=t title=\"caf\xC3\xA9\">x</div>";
    const std::string latin_rule = "[title=\"caf\xE9\"]{width:123px}";
    const std::string utf8_rule = "[title=\"caf\xC3\xA9\"]{width:123px}";
    struct Case {
        std::string name, page, sheet;
        std::optional<std::string> type;  // the sheet's Content-Type, when it names a charset
    };
    const std::vector<Case> cases = {
        {"page-encoding", latin_page, latin_rule, std::nullopt},
        {"charset-rule", utf8_page, "@charset \"windows-1252\";" + latin_rule, std::nullopt},
        {"answer-charset", utf8_page, latin_rule, "text/css; charset=windows-1252"},
        {"answer-before-rule", utf8_page, "@charset \"utf-8\";" + latin_rule, "text/css; charset=windows-1252"},
        {"bom-first", latin_page, "\xEF\xBB\xBF" + utf8_rule, "text/css; charset=iso-8859-5"},
        {"utf-16-rule-is-utf-8", latin_page, "@charset \"utf-16\";" + utf8_rule, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/" + c.name + "/index.html", c.page);
        server.serve("/" + c.name + "/s.css", c.sheet);
        if (c.type) server.serve("/" + c.name + "/s.css.type", *c.type);
        const std::string address = server.base() + "/" + c.name + "/index.html";
        auto captured = olvik::capture::fetch(address, {});
        ASSERT_TRUE(captured.ok()) << captured.error();
        const design_core::ParsedNode* ours = node_with_id(captured.value().nodes, "t");
        ASSERT_NE(ours, nullptr);
        const fs::path input = dir / (c.name + ".json");
        std::ofstream(input) << nlohmann::json{{"url", address}, {"ids", {"t"}}, {"width", 1440}, {"height", 900}}.dump();
        const nlohmann::json chromium = nlohmann::json::parse(
            olvik::testing::output_of("node '" OLVIK_APP_ORACLES "/chromium_capture.mjs' '" + input.string() + "'"),
            nullptr, false);
        ASSERT_TRUE(chromium.is_object() && chromium.contains("elements"))
            << "node, playwright-core and /usr/bin/chromium are needed";
        const float theirs = chromium["elements"]["t"]["box"][2].get<float>();
        EXPECT_EQ(theirs, 123.0f) << "the case reads otherwise in Chromium";
        EXPECT_EQ(ours->style.get("width").value_or("auto"), "123px");
    }
    fs::remove_all(dir);
}
