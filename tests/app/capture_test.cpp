// Web page capture: the reference rule, the @font-face source rewrite, and whole captures from loopback
// servers started by the tests (a site of linked, imported, missing and local sheets, images,
// backgrounds and a web font; hostile answers that must end in a clear failure or a skipped sheet).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "app/capture/capture.h"
#include "app/net/agent.h"
#include "app/net/webfonts.h"
#include "app/text/text_system.h"
#include "support/http_peer.h"
#include "support/loopback_server.h"
#include "support/qt_loop.h"

namespace olvik::capture {
namespace {

namespace fs = std::filesystem;
using design_core::ParsedContent;
using design_core::ParsedNode;

// The blocking capture never runs on the UI thread: each test makes it on a thread of its own.
design_core::Result<Capture, std::string> off_ui(const std::string& url, CaptureOptions options = {}) {
    // Waits for the thread before returning, so `url` and `options` may be captured by reference.
    // An exception thrown in the capture comes out of get() in the test.
    return std::async(std::launch::async, [&] { return fetch(url, options); }).get();
}

// Binary mode keeps the font file's bytes as they are; a file that can't be opened reads as an
// empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Searches depth first, a node's own attributes before its children, and answers null when no node
// has the id. The pointer leads into the given vector, so the capture must outlive it.
const ParsedNode* find_id(const std::vector<ParsedNode>& nodes, const std::string& id) {
    for (const ParsedNode& node : nodes) {
        for (const auto& [name, value] : node.attributes) {
            if (name == "id" && value == id) return &node;
        }
        // The payload is a variant, and get_if answers null for content other than child nodes, so
        // such a node ends its branch of the search.
        if (const auto* kids = std::get_if<ParsedContent::Children>(&node.content.payload)) {
            if (const ParsedNode* found = find_id(kids->nodes, id)) return found;
        }
    }
    return nullptr;
}

// Answers a marker text instead of failing when the node or its image is absent, so that a failed
// comparison says which of the two was missing.
std::string image_src(const ParsedNode* node) {
    if (node == nullptr) return "<no node>";
    const auto* image = std::get_if<ParsedContent::Image>(&node->content.payload);
    return image ? image->src : "<no image>";
}

// A property that isn't set gives "", while a missing node gives "<no node>". Expecting ""
// therefore also proves that the node was captured.
std::string style_of(const ParsedNode* node, std::string_view property) {
    if (node == nullptr) return "<no node>";
    return node->style.get(property).value_or("");
}

constexpr const char* O = "https://example.com";

TEST(CaptureResolve, ReferencesAgainstAPageAddress) {
    // The query and fragment here must be cut from the base before its folder, /a/b/, is taken.
    const std::string page = std::string(O) + "/a/b/page.html?x=1#top";
    const std::string flat = std::string(O) + "/a/b.html";
    struct Case {
        std::string base;
        std::string reference;
        // Nothing means that the reference stays as written; it isn't a failure.
        std::optional<std::string> expected;
    };
    auto at = [](const std::string& path) { return std::optional<std::string>(std::string(O) + path); };
    // Dot segments are collapsed in the path alone: "x/../y.png?p=../q#r/.." loses "x/.." but
    // keeps its query and fragment. Climbing stops at the root, so three levels up from /a/ still
    // give /x.png. Slashes in a base's query don't count as folders, which is why "?q=/a/b" leaves
    // the root as the folder. Surrounding blanks are trimmed, data:, javascript: and http(s) are
    // matched in either case, and a base that is no web address resolves nothing.
    const std::vector<Case> cases = {
        {page, "img/x.png", at("/a/b/img/x.png")},
        {page, "../img/x.png", at("/a/img/x.png")},
        {page, "/img/x.png", at("/img/x.png")},
        {page, "//cdn.example.org/x.png", "https://cdn.example.org/x.png"},
        {"http://example.com/a/", "//cdn.example.org/x.png", "http://cdn.example.org/x.png"},
        {flat, ".", at("/a/")},
        {flat, "x/..", at("/a/")},
        {flat, "../../../x.png", at("/x.png")},
        // Nothing kept: the root's own mark ends the path.
        {flat, "..", at("/")},
        {std::string(O) + "/b.html", ".", at("/")},
        {page, "img/x.png?v=2#a", at("/a/b/img/x.png?v=2#a")},
        {page, "x/../y.png?p=../q#r/..", at("/a/b/y.png?p=../q#r/..")},
        {page, "./x/./y/../z", at("/a/b/x/z")},
        {page, "x//y", at("/a/b/x//y")},
        {page, "?v=1", at("/a/b/?v=1")},
        {page, "  img/x.png\n", at("/a/b/img/x.png")},
        {page, "#top", std::nullopt},
        {page, "#", std::nullopt},
        {page, "data:image/png;base64,AAAA", std::nullopt},
        {page, "DATA:image/png,x", std::nullopt},
        {page, "javascript:alert(1)", std::nullopt},
        {page, "JavaScript:void(0)", std::nullopt},
        {page, "http://other.org/x.png", std::nullopt},
        {page, "HTTPS://other.org/x.png", std::nullopt},
        {page, "", std::nullopt},
        {page, "   ", std::nullopt},
        {"/home/me/site/page.html", "img/x.png", std::nullopt},
        {"page.html", "/x.png", std::nullopt},
        {page, "mailto:someone@example.com", at("/a/b/mailto:someone@example.com")},
        {std::string(O), "x.png", at("/x.png")},
        {std::string(O) + "?q=/a/b", "x.png", at("/x.png")},
        {std::string(O) + "/a/page?next=/b/c", "x", at("/a/x")},
        {"https://user@example.com:8443/a/p", "../x", "https://user@example.com:8443/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve(c.base, c.reference), c.expected) << c.base << " + '" << c.reference << "'";
    }
}

TEST(CaptureResolve, FontSourcesBecomeAbsoluteBetweenDoubleQuotes) {
    const std::string base = std::string(O) + "/a/b/page.html";
    const std::string here = std::string(O) + "/a/b/";
    struct Case {
        std::string src;
        std::string expected;
    };
    // Only what stands inside url() changes: local() and format() keep their own spelling and
    // quotes, and so does an upper-case URL. Addresses that are already absolute are just put
    // between double quotes. An unclosed url( is still resolved but gets no closing parenthesis,
    // and an empty one stays empty instead of becoming the page's folder.
    const std::vector<Case> cases = {
        {"url('fonts/a.woff2') format(\"woff2\")", "url(\"" + here + "fonts/a.woff2\") format(\"woff2\")"},
        {"local(Brand), url(a.ttf) format('truetype')",
         "local(Brand), url(\"" + here + "a.ttf\") format('truetype')"},
        {"url( \"/f/a.ttf\" ), url(https://cdn.example.org/b.woff)",
         "url(\"" + std::string(O) + "/f/a.ttf\"), url(\"https://cdn.example.org/b.woff\")"},
        {"url(data:font/ttf;base64,AAAA)", "url(\"data:font/ttf;base64,AAAA\")"},
        {"URL(a.ttf)", "URL(\"" + here + "a.ttf\")"},
        {"url(fonts/a.ttf", "url(\"" + here + "fonts/a.ttf\""},
        {"url()", "url(\"\")"},
        {"local(Brand)", "local(Brand)"},
    };
    for (const Case& c : cases) EXPECT_EQ(absolute_font_sources(c.src, base), c.expected) << c.src;
}

TEST(CaptureResolve, BrowserUserAgentIsTheDesktopOne) {
    // The length and the start together pin the text without repeating it, so a change to the
    // constant that alters its length has to be made here too.
    EXPECT_EQ(browser_user_agent.size(), 117u);
    EXPECT_TRUE(browser_user_agent.starts_with("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"));
}

// A site of a page with every kind of reference, served from a folder by the logging server.
class CaptureSite : public ::testing::Test {
  protected:
    // Runs before each test, so every test of the fixture has the Qt application and the whole
    // site in place.
    void SetUp() override {
        olvik::testing::qt_application();
        // The path of the file behind /site/css/local.css on disk. It points to a sheet that
        // really exists, so a capture that did follow the file: link would show its 25px width.
        const std::string local_sheet = (dir / "served" / "site" / "css" / "local.css").string();
        // missing.css and the images are not served, so the sheet request fails while the images
        // only need to have their addresses resolved. The order of the sheets matters, since the
        // tests compare the request log with it.
        server.serve(
            "/site/index.html",
            "<!doctype html><html><head><title>Captured</title>"
            "<link rel=\"stylesheet\" href=\"css/main.css\">"
            "<link rel=\"stylesheet\" href=\"missing.css\">"
            "<link rel=\"stylesheet\" href=\"file://" +
                local_sheet +
                "\">"
                "<style>@import url(\"css/imported.css\");\n"
                "@font-face { font-family: \"Brand\"; src: url('fonts/brand.ttf') format(\"truetype\"); }\n"
                ":root { --accent: #336699; }</style></head><body>"
                "<div id=\"hero\" style=\"background-image: url(img/hero.png), linear-gradient(red, blue); "
                "height: 10px\"></div>"
                "<img id=\"logo\" src=\"img/logo.png\" width=\"10\" height=\"10\">"
                "<img id=\"away\" src=\"http://elsewhere.invalid/x.png\">"
                "<img id=\"inline\" src=\"data:image/png;base64,AAAA\">"
                "<div id=\"tile\" class=\"tile\"></div><div id=\"imported\" class=\"imp\"></div>"
                "<div id=\"local\" class=\"local\"></div><div id=\"gone\" class=\"gone\"></div>"
                "</body></html>");
        // Resolved against the sheet, the tile is /site/img/tile.png; resolved against the page it
        // would be /img/tile.png, so the test can tell the two apart.
        server.serve("/site/css/main.css", ".tile { background-image: url(../img/tile.png); width: 21px }");
        // An import inside an import: deeper.css must be sought beside this sheet, in /site/css/.
        // The two rules for .imp set different properties, so each shows by itself whether its
        // sheet was loaded.
        server.serve("/site/css/imported.css", "@import \"deeper.css\";\n.imp { width: 23px }");
        server.serve("/site/css/deeper.css", ".imp { height: 24px; background-image: url('bg/deep.png') }");
        server.serve("/site/css/local.css", ".local { width: 25px }");
        server.serve("/site/fonts/brand.ttf",
                     read_text(fs::path(OLVIK_TEST_DATA) / "webfonts" / "subset.ttf"));
        // A request for /moved is answered with a redirect to the page.
        server.serve("/moved.302", "/site/index.html");
    }
    // GoogleTest calls this after a failed assertion as well, so the folder doesn't stay behind
    // for the next test, which uses the same name within one process.
    void TearDown() override { fs::remove_all(dir); }

    // Must stay above `server`: members are initialised in the order of declaration, and the
    // server is built from this path.
    fs::path dir = fs::temp_directory_path() / ("olvik-capture-" + std::to_string(getpid()));
    olvik::testing::LoopbackServer server{dir};
};

TEST_F(CaptureSite, NodesHoldAbsoluteReferencesAndTheFontsAreFetched) {
    const std::string site = server.base() + "/site/";
    // The page itself, and the page reached through a redirect, whose references resolve against the
    // address it came from.
    for (const std::string path : {"/site/index.html", "/moved"}) {
        // Empties the log so that the second round is compared with its own requests only.
        server.clear_log();
        auto captured = off_ui(server.base() + path);
        ASSERT_TRUE(captured.ok()) << captured.error();
        const Capture& c = *captured;
        ASSERT_EQ(c.nodes.size(), 1u) << "the page frame alone";
        EXPECT_EQ(c.text, "Captured");
        EXPECT_EQ(c.theme.get("--accent"), "#336699");

        // The address becomes absolute and the layer after it survives, with its colour names
        // turned into hex values.
        EXPECT_EQ(style_of(find_id(c.nodes, "hero"), "background-image"),
                  "url(\"" + site + "img/hero.png\"), linear-gradient(#FF0000, #0000FF)")
            << path;
        EXPECT_EQ(image_src(find_id(c.nodes, "logo")), site + "img/logo.png");
        EXPECT_EQ(image_src(find_id(c.nodes, "away")), "http://elsewhere.invalid/x.png");
        EXPECT_EQ(image_src(find_id(c.nodes, "inline")), "data:image/png;base64,AAAA");
        EXPECT_EQ(style_of(find_id(c.nodes, "tile"), "background-image"),
                  "url(\"" + site + "img/tile.png\")");
        EXPECT_EQ(style_of(find_id(c.nodes, "tile"), "width"), "21px");
        EXPECT_EQ(style_of(find_id(c.nodes, "imported"), "width"), "23px");
        EXPECT_EQ(style_of(find_id(c.nodes, "imported"), "height"), "24px");
        EXPECT_EQ(style_of(find_id(c.nodes, "imported"), "background-image"),
                  "url(\"" + site + "css/bg/deep.png\")");
        EXPECT_EQ(style_of(find_id(c.nodes, "local"), "width"), "") << "a file: sheet is never read";

        ASSERT_EQ(c.font_faces.size(), 1u);
        // `src` is the last declaration of the page's @font-face rule, so back() is the one whose
        // address was rewritten.
        EXPECT_EQ(c.font_faces[0].back().value, "url(\"" + site + "fonts/brand.ttf\") format(\"truetype\")");
        ASSERT_EQ(c.fonts.size(), 1u);
        // "Brand" is the name the page's rule gives the font, while "DejaVu Sans" stands nowhere
        // in the page or its sheets.
        EXPECT_EQ(c.fonts[0].family, "Brand");
        EXPECT_EQ(c.fonts[0].name, "DejaVu Sans");

        const std::string ours = std::string(net::user_agent);
        // Each entry is a path, a tab and the user agent. The page is asked for with the browser's
        // user agent, its sheets and fonts with the application's own. The absence of images and
        // of local.css is part of the check: no request may be made for them.
        std::vector<std::string> expected = {"/site/index.html\t" + std::string(browser_user_agent),
                                             "/site/css/main.css\t" + ours,
                                             "/site/missing.css\t" + ours,
                                             "/site/css/imported.css\t" + ours,
                                             "/site/css/deeper.css\t" + ours,
                                             "/site/fonts/brand.ttf\t" + ours};
        // The redirect is a request of its own, made with the same user agent as the page it leads
        // to.
        if (path == "/moved") expected.insert(expected.begin(), "/moved\t" + std::string(browser_user_agent));
        // The page's two linked sheets are asked for side by side, in either order.
        std::vector<std::string> requests = server.requests();
        // Index of the first linked sheet: 1 after the page, or 2 when the redirect comes first.
        // Sorting just the two entries from there puts main.css before missing.css and leaves the
        // order of all the others under test. The size check keeps the sort inside a log that came
        // out too short, which the comparison then reports.
        const std::size_t linked = path == "/moved" ? 2 : 1;
        if (requests.size() >= linked + 2) std::sort(requests.begin() + linked, requests.begin() + linked + 2);
        EXPECT_EQ(requests, expected);
    }
}

TEST_F(CaptureSite, CapturedFontsRegisterWithTheTextSystem) {
    auto captured = off_ui(server.base() + "/site/index.html");
    ASSERT_TRUE(captured.ok()) << captured.error();
    text::TextSystem text_system;
    webfonts::Registered registered;
    EXPECT_TRUE(webfonts::register_fonts(captured->fonts, text_system, registered));
    // The registered fonts are looked up by the hash of the font, not by its name.
    EXPECT_TRUE(registered.contains(webfonts::font_hash(captured->fonts[0])));
}

TEST_F(CaptureSite, RunsOnTheBackgroundExecutorForATaskOnTheUiThread) {
    // Called straight from the test's thread, without off_ui, because this form has to move the
    // blocking work off that thread by itself.
    auto task = fetch_in_background(server.base() + "/site/index.html", {});
    auto& result = olvik::testing::run_task(task);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(image_src(find_id(result->nodes, "logo")), server.base() + "/site/img/logo.png");
}

TEST_F(CaptureSite, HostileAnswersEndInAClearFailure) {
    olvik::testing::HttpPeer peer;
    struct Case {
        std::string url;
        std::chrono::milliseconds limit;
        std::string message;  // the whole message, or its start when `prefix`
        bool prefix;
    };
    // Each message starts with the address asked for, then the reason. The stalled answer gets a
    // short limit of 800 ms so that the test needn't wait for the default one, 11 redirects are
    // one more than the 10 allowed, and a limit of 0 has passed from the start. Rows with `prefix`
    // leave the end of the message open.
    const std::vector<Case> cases = {
        {server.base() + "/site/nothing.html", default_time_limit,
         server.base() + "/site/nothing.html: HTTP 404 Not Found", false},
        {peer.url("/status/500"), default_time_limit,
         peer.url("/status/500") + ": HTTP 500 Internal Server Error", false},
        {peer.url("/stall"), std::chrono::milliseconds(800), peer.url("/stall") + ": Operation timed out",
         true},
        {peer.url("/redirect/11"), default_time_limit, peer.url("/redirect/11") + ": Maximum (10) redirects",
         true},
        {"file:///etc/hostname", default_time_limit, "file:///etc/hostname: ", true},
        {server.base() + "/site/index.html", std::chrono::milliseconds(0),
         server.base() + "/site/index.html: the capture's time limit has passed", false},
    };
    for (const Case& c : cases) {
        CaptureOptions options;
        options.time_limit = c.limit;
        const auto started = std::chrono::steady_clock::now();
        auto captured = off_ui(c.url, options);
        // Asserted rather than expected, since error() below is read only from a result that has
        // failed.
        ASSERT_FALSE(captured.ok()) << c.url;
        if (c.prefix) {
            EXPECT_TRUE(captured.error().starts_with(c.message)) << captured.error();
        } else {
            EXPECT_EQ(captured.error(), c.message);
        }
        // A wide bound that catches a capture which hangs; it doesn't measure how closely the
        // limit is kept.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.url;
    }
}

TEST_F(CaptureSite, ManySheetsAndStallingSheetsStayWithinTheBounds) {
    olvik::testing::HttpPeer peer;
    std::string links;
    // None of s0.css to s999.css is served, so each request for one fails and the page has to be
    // captured without them.
    for (int i = 0; i < 1000; ++i) links += "<link rel=stylesheet href=\"s" + std::to_string(i) + ".css\">";
    server.serve("/many.html", "<!doctype html><head>" + links + "</head><body><p id=p>x</p></body>");
    // A sheet that never answers, then one that would: the time limit ends the sheets, not the capture.
    server.serve("/stalls.html", "<!doctype html><head><link rel=stylesheet href=\"" + peer.url("/stall") +
                                     "\"><link rel=stylesheet href=\"/site/css/main.css\"></head>"
                                     "<body><div id=tile class=tile></div></body>");

    server.clear_log();
    auto many = off_ui(server.base() + "/many.html");
    ASSERT_TRUE(many.ok()) << many.error();
    EXPECT_NE(find_id(many->nodes, "p"), nullptr);
    // One request for the page plus the bound on sheets; the remaining links are not asked for.
    // The page's 1000 links must stay at or above that bound for this sum to hold.
    EXPECT_EQ(server.requests().size(), 1 + design_core::MAX_IMPORTED_SHEETS);

    CaptureOptions quick;
    // The stalled sheet uses up this limit, yet the capture must still succeed. The 5 seconds
    // allowed below leave room for a slow machine on top of the 1.5.
    quick.time_limit = std::chrono::milliseconds(1500);
    const auto started = std::chrono::steady_clock::now();
    auto stalls = off_ui(server.base() + "/stalls.html", quick);
    ASSERT_TRUE(stalls.ok()) << stalls.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The sheet that answers is not held up behind the stalled one.
    EXPECT_EQ(style_of(find_id(stalls->nodes, "tile"), "width"), "21px");
}

// Percent-encodes a text for use as a query value. Letters, digits and "-_.~" stay, and the other
// bytes become "%" with two hex digits, so that "&", "#" or a quote in a rule or page can't end
// the value early.
std::string query_escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char is outside what isalnum accepts and would give a
    // wrong index after the shift.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four: "{" is 0x7B, so 7 and 11 pick "7"
            // and "B" and give "%7B".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Three sheets that the server answers only once all three have been asked for, and a fourth that
// never answers: fetched one after another, the first would wait for the others until the deadline.
// Through the capture and the page import alike, the three load and the stalled one ends with the
// page's deadline.
TEST(PageSheets, TheSheetsOfOnePageLoadSideBySideUnderOneDeadline) {
    olvik::testing::HttpPeer peer;
    std::string links;
    // Each rule sets a different property of the same class, so the checks don't depend on the
    // order in which the sheets arrive, and a missing property names the sheet that was lost. The
    // text of each sheet travels in its own address.
    for (const char* rule : {".a { width: 11px }", ".a { height: 12px }", ".a { min-width: 13px }"})
        links += "<link rel=stylesheet href=\"" + peer.url("/together/3/sheet.css?body=" + query_escaped(rule)) + "\">";
    links += "<link rel=stylesheet href=\"" + peer.url("/stall") + "\">";
    const std::string html = "<!doctype html><head>" + links + "</head><body><div id=a class=a>x</div></body>";
    // Gives both ways of loading a page the same result type, so that one loop can run the same
    // checks on them.
    struct Road {
        const char* name;
        std::function<design_core::Result<std::vector<ParsedNode>, std::string>()> import;
    };
    // The functions hold `peer` and `html` by reference and run only in the loop below, while both
    // are still alive.
    const Road roads[] = {
        {"capture",
         [&]() -> design_core::Result<std::vector<ParsedNode>, std::string> {
             CaptureOptions options;
             options.time_limit = std::chrono::seconds(4);
             // The whole page goes into the address, so its sheet links are escaped a second time:
             // their "%7B" becomes "%257B". Decoding the query once gives back "%7B" in the page,
             // which is what the sheet requests need.
             auto captured = off_ui(peer.url("/text?type=text/html&body=" + query_escaped(html)), options);
             if (!captured.ok()) return design_core::err(captured.error());
             return std::move(captured->nodes);
         }},
        {"page import",
         [&]() -> design_core::Result<std::vector<ParsedNode>, std::string> {
             // Here the page's text is passed in directly and only the sheets are fetched, under
             // the same four seconds as in the capture.
             file::SheetFetchOptions sheets;
             sheets.fetch = true;
             sheets.time_limit = std::chrono::seconds(4);
             // The import waits for its sheets, so it too gets a thread of its own. It hands back
             // nodes without an error, so on this road a lost sheet shows only in the style
             // checks.
             return std::async(std::launch::async, [&] {
                        return file::import_page(html, std::nullopt, file::PagePlacement::Page, sheets).nodes;
                    }).get();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Both roads ask the same peer for the same addresses, so what it counted for the first
        // must not carry over: three requests have to come in anew for the second.
        peer.reset();
        auto nodes = road.import();
        ASSERT_TRUE(nodes.ok()) << nodes.error();
        // The pointer may be null; style_of then answers "<no node>" and the three checks fail
        // with that text.
        const ParsedNode* a = find_id(nodes.value(), "a");
        EXPECT_EQ(style_of(a, "width"), "11px");
        EXPECT_EQ(style_of(a, "height"), "12px");
        EXPECT_EQ(style_of(a, "min-width"), "13px");
    }
}

}  // namespace
}  // namespace olvik::capture
