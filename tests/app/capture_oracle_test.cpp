// Web page capture against software nobody here wrote: the reference rule beside RFC 3986 resolution
// as Python's urllib.parse.urljoin does it, over a generated corpus; and a captured page beside headless
// Chromium loading the same page from the same loopback server (its resolved image and background
// addresses, its document base after a redirect, and the border boxes of its elements once the
// captured nodes are laid out with the captured web font). Run by the oracle tests (OLVIK_ORACLE=1);
// skipped in unit runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/capture/capture.h"
#include "app/net/webfonts.h"
#include "app/text/font_resolver.h"
#include "app/text/shaper.h"
#include "design-core/layout/engine.h"
#include "support/command_output.h"
#include "support/loopback_server.h"

namespace olvik::capture {
namespace {

namespace fs = std::filesystem;
using design_core::NodeId;
using nlohmann::json;

// Reads the whole file in binary, so that the font bytes reach the server unchanged. A path that
// can't be opened gives an empty string rather than an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes `text` to a file of this test run and answers its path.
std::string written(const std::string& name, const std::string& text) {
    // The process id keeps two runs at the same time from sharing a file, and `name` keeps the
    // files of one run apart. The caller removes the file once the child process has read it.
    const fs::path path =
        fs::temp_directory_path() / ("olvik-capture-oracle-" + std::to_string(getpid()) + "-" + name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it.
    // The file is therefore complete before its path goes into a command line.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Where the rule departs from RFC 3986 on purpose; empty for a pair that must agree.
std::string intended_difference(const std::string& reference) {
    if (reference.empty()) return "an empty reference stays empty";
    if (reference.starts_with('#')) return "a fragment stays as written";
    if (reference.starts_with('?')) return "a query joins the base's directory";
    const std::size_t colon = reference.find(':');
    if (colon != std::string::npos && reference.find('/') > colon) return "another scheme reads as a path";
    return {};
}

TEST(CaptureOracle, ReferencesResolveAsUrljoinSaveTheIntendedDifferences) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    // Python's urljoin drops empty path segments, which RFC 3986 keeps, so neither the bases nor the
    // generated references hold any.
    const std::vector<std::string> bases = {"https://example.com/a/b/page.html?x=1#top",
                                            "https://example.com/a/b/", "http://example.com:8080/index.html",
                                            "https://example.com", "https://example.com/a/b/c/d.html?q=/e/f"};
    // Dot segments fill four of the eight places, so about half of the drawn pieces make the
    // resolver drop or climb a level.
    const std::vector<std::string> pieces = {"a", "b.png", ".", "..", "c", "d.css", "..", "."};
    const std::vector<std::string> starts = {"", "", "./", "../", "/", "//cdn.example.org/"};
    // The last ending puts "/../" in a query and "/.." in a fragment. Both must come through
    // untouched, since only the path is collapsed.
    const std::vector<std::string> ends = {"", "", "/", "?v=1", "#f", "?q=a/../b#g/.."};
    std::vector<std::string> references = {"",
                                           "#top",
                                           "?only=1",
                                           "mailto:x@example.com",
                                           "tel:123",
                                           "data:,x",
                                           "javascript:x()",
                                           "HTTP://Other.org/a/../b",
                                           "https://o",
                                           "//h",
                                           "/",
                                           "..",
                                           ".",
                                           "../../../..",
                                           "./",
                                           "x/.."};
    // A fixed seed and a plain remainder give the same corpus on each run and with each standard
    // library, as the mt19937 sequence is set by the standard while the distributions are not. A
    // failing pair can thus be met again.
    std::mt19937 rng(37);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    for (int i = 0; i < 2000; ++i) {
        std::string reference = pick(starts);
        // `count` is drawn once, before the loop, and is between 1 and 4. A start of "../", the
        // pieces "a" and ".." and an end of "?v=1" make "../a/..?v=1".
        for (int n = 0, count = 1 + static_cast<int>(rng() % 4); n < count; ++n)
            reference += (n > 0 ? "/" : "") + pick(pieces);
        references.push_back(reference + pick(ends));
    }
    // Each inner list becomes a two-element array, base first. Five bases with 16 fixed and 2000
    // generated references give 10080 pairs, and the answers are matched to them by index alone.
    json pairs = json::array();
    for (const std::string& base : bases)
        for (const std::string& reference : references) pairs.push_back({base, reference});
    const std::string input = written("pairs.json", pairs.dump());
    const std::string printed =
        olvik::testing::output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/urljoin.py' < '" + input + "'");
    fs::remove(input);
    // With exceptions turned off, broken or empty output parses to a discarded value, which is no
    // array. The assertion below then ends the test with its message, and the size check keeps
    // theirs[i] in range.
    const json theirs = json::parse(printed, nullptr, false);
    ASSERT_TRUE(theirs.is_array() && theirs.size() == pairs.size()) << "Python gave no answers";

    std::map<std::string, int> intended;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string base = pairs[i][0], reference = pairs[i][1];
        // `resolve` answers nothing when a reference is to stay as written, so the reference
        // itself stands in for the result, as the capture would leave it.
        const std::string ours = resolve(base, reference).value_or(reference);
        if (ours == theirs[i].get<std::string>()) continue;
        const std::string why = intended_difference(reference);
        // A reason is looked up only after the answers differ. The pair fails just when
        // intended_difference has no reason for it.
        EXPECT_FALSE(why.empty()) << base << " + '" << reference << "': ours " << ours << ", urljoin "
                                  << theirs[i].get<std::string>();
        ++intended[why];
    }
    // The tally is printed, not asserted: a shift in these counts shows in the output but fails
    // nothing.
    for (const auto& [why, n] : intended) std::printf("intended difference: %s (%d pairs)\n", why.c_str(), n);
}

// Images have no natural size here: the page gives every image its size.
class NoNaturalSizes final : public design_core::ReplacedSizes {
  public:
    // The server is given no image files, so sizes have to come from the sheet: 40 by 30 for pic,
    // 16 by 16 for icon.
    std::optional<design_core::NaturalSize> natural_size(const design_core::Document&, NodeId) override {
        return std::nullopt;
    }
};

// Answers the first match in document order under the roots. The id found here serves for both the
// node's style and its layout box.
std::optional<NodeId> node_with_id(const design_core::Document& doc, const std::string& id) {
    for (NodeId root : doc.roots()) {
        for (NodeId n : doc.descendants(root)) {
            for (const auto& [name, value] : doc.get(n)->attributes) {
                if (name == "id" && value == id) return n;
            }
        }
    }
    return std::nullopt;
}

// The address inside the first url() of a computed or captured background-image value.
std::string first_url(const std::string& value) {
    // Only the double-quoted form is recognised. In `url("a.png")` the match starts at 0, the
    // address at 5, and the closing mark is at 10, so five characters are taken. A value such as
    // "none" gives an empty string, which lets two elements without a background image compare
    // equal.
    const std::size_t open = value.find("url(\"");
    if (open == std::string::npos) return {};
    const std::size_t close = value.find("\")", open);
    return value.substr(open + 5, close - open - 5);
}

// The page is reached through /start but lives in /site/dir/, so "../css/site.css" means
// /site/css/site.css only when resolved against the address after the redirect. The references
// cover the parent, folder, root and host forms; PORT is filled in once the server's port is
// known.
const char* const kPage = R"html(<!doctype html><html><head><title>Layout</title>
<link rel="stylesheet" href="../css/site.css">
<style>@font-face { font-family: "Brand"; src: url('../fonts/brand.ttf') format("truetype"); }</style>
</head><body>
<header id="top" class="bar"><h1 id="title">Captured page</h1><div id="badge">New</div></header>
<main id="main" class="cols">
  <section id="one" class="card"><p id="p1">One line of text</p><img id="pic" src="img/a.png"><p id="p2">More</p></section>
  <section id="two" class="card hero"><p id="p3">Another column</p></section>
</main>
<div id="strip" style="background-image: url(/site/img/strip.png)"></div>
<footer id="foot"><img id="icon" src="//127.0.0.1:PORT/site/img/icon.png"></footer>
</body></html>)html";

// Line heights are fixed lengths, and the sizes mix fixed, flexible and grid tracks. The badge's
// border box, for example, is 60 + 2 * 4 + 2 * 1 = 70 pixels wide under the default content-box
// sizing.
const char* const kSheet =
    R"css(body { margin: 12px; font-family: "Brand"; font-size: 16px; line-height: 20px; }
.bar { display: flex; padding: 10px; gap: 8px; background-image: url(../img/bar.png); }
h1 { flex: 1; margin: 0; font-size: 24px; line-height: 30px; }
#badge { width: 60px; padding: 4px; border: 1px solid #123456; }
.cols { display: grid; grid-template-columns: 200px 1fr; gap: 16px; margin-top: 20px; }
.card { padding: 8px; border: 2px solid #336699; }
.hero { background-image: url("../img/hero.png"); }
p { margin: 0 0 6px; }
#pic { display: block; width: 40px; height: 30px; margin: 4px 0; }
#strip { height: 14px; margin: 10px 20px; }
footer { margin-top: 10px; padding: 5px; }
#icon { display: block; width: 16px; height: 16px; }
)css";

TEST(CaptureOracle, CapturedPageAsChromiumLoadsAndLaysItOut) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const fs::path dir = fs::temp_directory_path() / ("olvik-capture-chromium-" + std::to_string(getpid()));
    olvik::testing::LoopbackServer server(dir);
    std::string page = kPage;
    // The port is what follows the last colon of the server's base address. Only the first PORT is
    // replaced, so the page may hold just one.
    page.replace(page.find("PORT"), 4, server.base().substr(server.base().rfind(':') + 1));
    server.serve("/site/dir/page.html", page);
    server.serve("/site/css/site.css", kSheet);
    server.serve("/site/fonts/brand.ttf", read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / "subset.ttf"));
    // The ".302" name makes a request for /start answer with a redirect to the address given as
    // its content.
    server.serve("/start.302", "/site/dir/page.html");
    const std::vector<std::string> ids = {"top", "title", "badge", "main",  "one",  "p1",  "pic",
                                          "p2",  "two",   "p3",    "strip", "foot", "icon"};

    CaptureOptions options;
    options.width = 1000;
    options.height = 700;
    // The wait follows at once, so the server and options captured by reference outlive the thread
    // that uses them.
    auto captured =
        std::async(std::launch::async, [&] { return fetch(server.base() + "/start", options); }).get();
    ASSERT_TRUE(captured.ok()) << captured.error();

    // Chromium gets the same starting address and viewport as the capture. A different width would
    // change the 1fr column and every box that depends on it.
    const std::string input = written("page.json", json{{"url", server.base() + "/start"},
                                                        {"ids", ids},
                                                        {"width", options.width},
                                                        {"height", options.height}}
                                                       .dump());
    const std::string printed =
        olvik::testing::output_of("node '" OLVIK_APP_ORACLES "/chromium_capture.mjs' '" + input + "'");
    fs::remove(input);
    const json chromium = json::parse(printed, nullptr, false);
    ASSERT_TRUE(chromium.is_object() && chromium.contains("elements"))
        << "Chromium gave no answer (node, playwright-core and /usr/bin/chromium are needed)";
    EXPECT_EQ(chromium["baseURI"], server.base() + "/site/dir/page.html");

    // The captured nodes on a canvas, laid out with the captured font registered as the editor would.
    design_core::Document doc;
    // Inserting at the origin lets the layout's coordinates be compared with the browser's page
    // coordinates without an offset.
    design_core::insert_parsed(doc, std::nullopt, std::nullopt, {0, 0}, captured->nodes);
    text::TextSystem text_system;
    webfonts::Registered registered;
    ASSERT_TRUE(webfonts::register_fonts(captured->fonts, text_system, registered));
    FontResolver resolver;
    // The names are taken from the text system after the captured fonts were registered in it, so
    // this has to stay below register_fonts.
    resolver.set_installed(installed_font_names(text_system));
    for (const WebFont& font : captured->fonts) resolver.add_web_font(font);
    ShapeCache cache;
    ToolkitShaper shaper(text_system, cache, resolver);
    NoNaturalSizes sizes;
    design_core::LayoutEngine engine("DejaVu Sans");
    engine.update(doc, shaper, sizes);

    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        // The key must be checked first, because indexing a const json object with a missing key
        // is undefined.
        ASSERT_TRUE(chromium["elements"].contains(id));
        const json& theirs = chromium["elements"][id];
        const std::optional<NodeId> node = node_with_id(doc, id);
        ASSERT_TRUE(node.has_value()) << "no captured node";
        const design_core::Node* n = doc.get(*node);
        if (!theirs["src"].is_null()) {
            const std::string* src = n->content.image_src();
            ASSERT_NE(src, nullptr);
            EXPECT_EQ(*src, theirs["src"].get<std::string>());
        }
        const std::string background = theirs["background"];
        // Only the addresses are compared, as the two sides may write the rest of the value
        // differently.
        EXPECT_EQ(first_url(n->style.get("background-image").value_or("")), first_url(background));
        const design_core::LayoutBox* box = engine.get(*node);
        ASSERT_NE(box, nullptr);
        const float ours[4] = {box->rect.x, box->rect.y, box->rect.w, box->rect.h};
        for (int k = 0; k < 4; ++k) {
            // Chromium keeps layout lengths in steps of 1/64 pixel, about 0.016, so exact equality
            // can't be asked. A height of 30.04 against 30 passes, 30.1 fails.
            EXPECT_NEAR(ours[k], theirs["box"][k].get<float>(), 0.05f) << "border box component " << k;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace olvik::capture
