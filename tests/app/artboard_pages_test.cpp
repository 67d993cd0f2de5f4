// Pages written elsewhere whose body children stand at canvas places: each child an artboard at its
// place and on its page, styled as the page styles it (the user-agent sheet, page defaults, tables as
// grids); pages that cannot be read so are refused with the reason. The oracle lays a hand-written page
// of several artboards out beside headless Chromium (OLVIK_ORACLE=1; skipped in unit runs).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/file/bundle.h"
#include "app/file/import.h"
#include "app/text/font_resolver.h"
#include "app/text/shaper.h"
#include "design-core/html/writer.h"
#include "design-core/layout/engine.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "support/command_output.h"
#include "support/scratch_dir.h"

namespace olvik::file {
namespace {

namespace fs = std::filesystem;
using design_core::NodeId;
using design_core::ParsedNode;

// Returns a pointer into the node, valid only while the node lives. Null means the attribute is
// absent, which differs from one present with an empty value.
const std::string* attribute(const ParsedNode& node, std::string_view name) {
    for (const auto& [key, value] : node.attributes)
        if (key == name) return &value;
    return nullptr;
}

// The payload is a variant, so a node holding anything but child nodes gives null rather than an
// empty list; callers check for null before looking at the size.
const std::vector<ParsedNode>* children_of(const ParsedNode& node) {
    auto* children = std::get_if<design_core::ParsedContent::Children>(&node.content.payload);
    return children ? &children->nodes : nullptr;
}

// Searches the current page only, since roots() lists that page's artboards. An id on another page
// gives nullopt until set_current_page() moves there, which the oracle test relies on.
std::optional<NodeId> node_with_id(const design_core::Document& doc, const std::string& id) {
    for (NodeId root : doc.roots()) {
        std::vector<NodeId> all = doc.descendants(root);
        // Puts the root in front of its descendants so that an artboard's own id is found too.
        all.insert(all.begin(), root);
        for (NodeId n : all) {
            for (const auto& [name, value] : doc.get(n)->attributes)
                if (name == "id" && value == id) return n;
        }
    }
    return std::nullopt;
}

constexpr std::string_view kTablePage =
    "<style>td{padding:4px} tr:nth-child(2n){background:#eee}</style>"
    "<div data-canvas-x=\"0\" data-canvas-y=\"0\"><table><tr><td>Tea</td><td>3</td></tr>"
    "<tr><td>Coffee</td><td>4</td></tr></table></div>";

TEST(ArtboardPages, ATableOfAnArtboardIsLaidOutAsAGrid) {
    auto imported = import_page_document(kTablePage, std::nullopt, false);
    ASSERT_TRUE(imported.ok()) << imported.error();
    ASSERT_EQ(imported.value().nodes.size(), 1u);
    const ParsedNode& board = imported.value().nodes[0];
    EXPECT_EQ(board.tag, "div");
    ASSERT_TRUE(attribute(board, "data-canvas-x"));
    // The table became the page import's grid, whose cells do not stack.
    const auto* inside = children_of(board);
    // Guards the index below: both a null pointer and an empty list must stop the test before [0]
    // is read.
    ASSERT_TRUE(inside && !inside->empty());
    EXPECT_EQ((*inside)[0].style.get("display").value_or(""), "grid");
    // As wide as the page's body makes it: the 1440 px window less the user-agent sheet's 8 px margins.
    EXPECT_EQ(board.style.get("width").value_or(""), "1424px");
}

// Checks that export, import and export again give the same text, and that a browser's rewriting
// of the markup changes nothing. Artboard A carries padding, border and width, while B stays
// empty, so both kinds make the trip.
TEST(ArtboardPages, AnExportSavedByABrowserOpensAsTheDesign) {
    design_core::Document doc;
    const NodeId a = design_core::ops::create_artboard(doc, "A", 200, 100, {0, 0}, "").first;
    design_core::ops::create_artboard(doc, "B", 240, 120, {300, 40}, "");
    ASSERT_TRUE(design_core::ops::insert_html(doc, a, design_core::ops::InsertMode::Append,
                                              "<p style=\"padding:10px;border:4px solid red;width:80px\">x</p>", {})
                    .ok());
    const std::string exported = design_core::html::document_to_html(doc, {}, "sans-serif", "Export", false);
    // What a browser writes when it saves the page: the same markup, the bare attribute given a value.
    std::string saved = exported;
    const std::string base = "<style data-base>";
    // Must hold before the replace: a position of npos would make std::string::replace throw
    // out_of_range.
    ASSERT_NE(saved.find(base), std::string::npos);
    saved.replace(saved.find(base), base.size(), "<style data-base=\"\">");
    auto reread = [](std::string_view page) {
        auto imported = import_page_document(page, std::nullopt, false);
        EXPECT_TRUE(imported.ok()) << (imported.ok() ? "" : imported.error());
        // ASSERT macros return void and cannot be used in a lambda that returns a string, so a
        // failed import is recorded by the EXPECT above and gives an empty string instead.
        if (!imported.ok()) return std::string();
        const design_core::Document opened =
            document_from_parsed(imported.value().nodes, imported.value().theme, imported.value().pages);
        return design_core::html::document_to_html(opened, {}, "sans-serif", "Export", false);
    };
    const std::string once = reread(exported);
    EXPECT_EQ(once, exported);
    // Comparing with once rather than with the saved text is needed because the saved page has
    // data-base="" where the exporter writes the bare attribute.
    EXPECT_EQ(reread(saved), once);
}

TEST(ArtboardPages, AGlassCardKeepsItsBackdropFromThePagesSheet) {
    constexpr std::string_view page =
        "<style>.glass{backdrop-filter:blur(12px);background:rgba(255,255,255,.35);border-radius:12px}</style>"
        "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width:300px\"><div class=\"glass\">Frosted</div></div>";
    auto imported = import_page_document(page, std::nullopt, false);
    ASSERT_TRUE(imported.ok()) << imported.error();
    ASSERT_EQ(imported.value().nodes.size(), 1u);
    const auto* inside = children_of(imported.value().nodes[0]);
    ASSERT_TRUE(inside && inside->size() == 1u);
    // The card has only a class in the markup, so whatever is found here was carried from the
    // sheet's .glass rule into the node's own style.
    const design_core::Style& glass = (*inside)[0].style;
    EXPECT_EQ(glass.get("backdrop-filter").value_or(""), "blur(12px)") << glass.to_css();
    EXPECT_TRUE(glass.get("border-radius").has_value()) << glass.to_css();
}

// The three widths tell the boards apart: 200 and 100 stand on the first page in document order,
// 50 on the second. A board without data-page goes to the first page.
TEST(ArtboardPages, EachArtboardStandsAtItsPlaceOnItsPage) {
    constexpr std::string_view page =
        "<!doctype html><body><div data-canvas-x=\"10\" data-canvas-y=\"20\" style=\"width:200px\">a</div>"
        "<section data-canvas-x=\"400\" data-canvas-y=\"-5\" style=\"width:100px\">b</section>"
        "<div data-canvas-x=\"0\" data-canvas-y=\"0\" data-page=\"+1\" style=\"width:50px\">c</div></body>";
    auto imported = import_page_document(page, std::nullopt, false);
    ASSERT_TRUE(imported.ok()) << imported.error();
    // data-page counts from zero and may carry a plus sign, so "+1" is the second page, and the
    // pages are named from 1.
    EXPECT_EQ(imported.value().pages, (std::vector<std::string>{"Page 1", "Page 2"}));
    design_core::Document doc =
        document_from_parsed(imported.value().nodes, imported.value().theme, imported.value().pages);
    ASSERT_EQ(doc.pages().size(), 2u);
    ASSERT_EQ(doc.roots().size(), 2u);
    EXPECT_EQ(doc.get(doc.roots()[0])->style.width()->number(), 200);
    EXPECT_EQ(doc.get(doc.roots()[1])->style.width()->number(), 100);
    // roots() follows the current page, so the same call that gave two boards gives one after the
    // switch.
    ASSERT_TRUE(doc.set_current_page(1));
    ASSERT_EQ(doc.roots().size(), 1u);
    EXPECT_EQ(doc.get(doc.roots()[0])->style.width()->number(), 50);
}

TEST(ArtboardPages, APageThatCannotBeReadSoIsRefusedSayingWhy) {
    struct Case {
        std::string_view page;
        std::string_view says;
    };
    // Once one top-level node has a place, the others need both coordinates too. Nodes are counted
    // from 1 in the message. Bare words at the top level are reported as a <p>, so they are
    // already wrapped in a paragraph when the check runs. For data-page, both 256 and -1 are
    // refused.
    for (const Case& c : std::vector<Case>{
             {"<div data-canvas-x=0 data-canvas-y=0></div><p>loose</p>", "top-level node 2 (<p>) has no data-canvas-x"},
             {"<div data-canvas-x=0></div>", "top-level node 1 (<div>) has no data-canvas-y"},
             {"<div data-canvas-x=left data-canvas-y=0></div>", "data-canvas-x=\"left\", which is no number"},
             {"<div data-canvas-x=0 data-canvas-y=0 data-page=256></div>", "data-page=\"256\", which is no page number"},
             {"<div data-canvas-x=0 data-canvas-y=0 data-page=-1></div>", "data-page=\"-1\""},
             {"<div data-canvas-x=0 data-canvas-y=0></div>loose words", "top-level node 2 (<p>) has no data-canvas-x"},
         }) {
        auto imported = import_page_document(c.page, std::nullopt, false);
        ASSERT_FALSE(imported.ok()) << c.page;
        // Looks for the expected words anywhere in the error, so the text around them may change
        // freely.
        EXPECT_NE(imported.error().find(c.says), std::string::npos) << c.page << ": " << imported.error();
    }
    // A page without places is one page frame, as before; the stored form reads back as written.
    auto plain = import_page_document("<p>hello</p>", std::nullopt, false);
    ASSERT_TRUE(plain.ok());
    ASSERT_EQ(plain.value().nodes.size(), 1u);
    // No place is invented for a page that gives none.
    EXPECT_EQ(attribute(plain.value().nodes[0], "data-canvas-x"), nullptr);
    auto stored = import_page_document("<!--olvik--><body><p data-canvas-x=\"3\" data-canvas-y=\"4\">x</p></body>",
                                       std::nullopt, false);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.value().nodes.size(), 1u);
    EXPECT_EQ(stored.value().nodes[0].tag, "p");
}

// The layout engine asks this for the natural size of replaced content. The boards hold only text
// and plain boxes, so having no answer is enough.
class NoNaturalSizes final : public design_core::ReplacedSizes {
  public:
    std::optional<design_core::NaturalSize> natural_size(const design_core::Document&, NodeId) override {
        return std::nullopt;
    }
};

// Everything between the html( and )html marks is page content, so a remark put there would be
// laid out. Sizes follow the content-box default: .board is 360 plus 2 * 16 of padding, 392 px
// wide. In section c the flex child f1 gets what is left of 300 after the 10 px gap and the 80 px
// of f2, which is 210. Each element that is compared needs an id.
constexpr std::string_view kBoardsPage = R"html(<!doctype html><html><head><style>
body { font-family: "DejaVu Sans"; font-size: 14px; line-height: 20px; }
.board { width: 360px; padding: 16px; background: #fff; }
table { border-collapse: collapse; width: 100%; }
td { padding: 4px; } tr:nth-child(2n) { background: #eee; }
h2 { margin: 0 0 8px; font-size: 18px; line-height: 24px; }
.card { padding: 12px; border: 1px solid #ccc; border-radius: 8px; }
.glass { margin-top: 8px; padding: 10px 14px; border-radius: 12px; background: rgba(255, 255, 255, 0.35);
  border: 1px solid rgba(255, 255, 255, 0.5); backdrop-filter: blur(12px) saturate(1.4); }
ul { margin: 8px 0 0; padding-left: 20px; }
</style></head><body>
<div id="a" class="board" data-canvas-x="0" data-canvas-y="0"><h2 id="h">Prices</h2><table id="t">
<tr id="r1"><td id="c1">Tea</td><td id="c2">3</td></tr><tr id="r2"><td id="c3">Coffee</td><td id="c4">4</td></tr>
</table></div>
<div id="b" class="board" data-canvas-x="500" data-canvas-y="40"><div id="card" class="card"><p id="p" style="margin:0">A card</p></div>
<ul id="l"><li id="li1">One</li><li id="li2">Two</li></ul><div id="glass" class="glass">Frosted</div></div>
<section id="c" data-canvas-x="0" data-canvas-y="0" data-page="1" style="width:300px;padding:10px;display:flex;gap:10px">
<div id="f1" style="flex:1;height:40px;background:#abc"></div><div id="f2" style="width:80px;height:40px;background:#cba"></div></section>
</body></html>)html";

TEST(ArtboardPages, OracleBoxesAsChromiumLaysOutTheSamePage) {
    // Only the presence of the variable counts, so OLVIK_ORACLE=0 runs the test too. The skip
    // returns before any file is written or process started.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const fs::path dir = olvik::testing::scratch_dir("artboard-pages-oracle");
    const fs::path file = dir / "boards.html";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Chromium opens it. The input file below relies on the same thing.
    std::ofstream(file, std::ios::binary) << kBoardsPage;
    // Each artboard with the elements inside it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> boards = {
        {"a", {"h", "t", "c1", "c2", "c3", "c4"}},  // the table is a grid: its rows are no boxes
        {"b", {"card", "p", "l", "li1", "li2", "glass"}},
        {"c", {"f1", "f2"}},
    };
    // Flattens boards and inner elements into one list, 3 boards and 14 elements, so that one
    // browser run measures them all.
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& [board, inside] : boards) {
        ids.push_back(board);
        for (const std::string& id : inside) ids.push_back(id);
    }
    const fs::path input = dir / "input.json";
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array. The width is the same 1440 px window that the import assumes for page widths.
    std::ofstream(input) << nlohmann::json{{"url", "file://" + file.string()}, {"ids", ids}, {"width", 1440},
                                           {"height", 900}}
                                .dump();
    const std::string printed =
        olvik::testing::output_of("node '" OLVIK_APP_ORACLES "/chromium_capture.mjs' '" + input.string() + "'");
    // With exceptions off, broken or empty output gives a discarded value, which is no object, so
    // the assertion below reports it with its hint instead of a throw.
    const nlohmann::json chromium = nlohmann::json::parse(printed, nullptr, false);
    ASSERT_TRUE(chromium.is_object() && chromium.contains("elements"))
        << "Chromium gave no answer (node, playwright-core and /usr/bin/chromium are needed)";

    auto imported = import_page_document(kBoardsPage, dir.string(), false);
    ASSERT_TRUE(imported.ok()) << imported.error();
    design_core::Document doc =
        document_from_parsed(imported.value().nodes, imported.value().theme, imported.value().pages);
    text::TextSystem text_system;
    FontResolver resolver;
    // The resolver learns the installed fonts from the same text system that the shaper uses, and
    // before any text is shaped.
    resolver.set_installed(installed_font_names(text_system));
    ShapeCache cache;
    ToolkitShaper shaper(text_system, cache, resolver);
    NoNaturalSizes sizes;
    // Lookup and layout both work on the current page, so each page is made current and laid out
    // by a fresh engine before its boards are compared.
    for (std::size_t page = 0; page < doc.pages().size(); ++page) {
        ASSERT_TRUE(doc.set_current_page(page));
        // Names the same family as the page's body rule, so that both sides measure text in one
        // font.
        design_core::LayoutEngine engine("DejaVu Sans");
        engine.update(doc, shaper, sizes);
        for (const auto& [board, inside] : boards) {
            const std::optional<NodeId> root = node_with_id(doc, board);
            // A board standing on another page is passed over here and compared on its own turn: a
            // and b on the first page, c on the second.
            if (!root) continue;
            SCOPED_TRACE(board);
            const design_core::LayoutBox* frame = engine.get(*root);
            ASSERT_NE(frame, nullptr);
            // The captured box is x, y, width, height; the frame is checked by size alone because
            // its position differs between canvas and window.
            const nlohmann::json& their_frame = chromium["elements"][board]["box"];
            EXPECT_NEAR(frame->rect.w, their_frame[2].get<float>(), 0.5f);
            EXPECT_NEAR(frame->rect.h, their_frame[3].get<float>(), 0.5f);
            for (const std::string& id : inside) {
                SCOPED_TRACE(id);
                const std::optional<NodeId> node = node_with_id(doc, id);
                // Unlike a board, an inner element has to be found: its artboard is on this page,
                // so it must be as well.
                ASSERT_TRUE(node.has_value());
                const design_core::LayoutBox* box = engine.get(*node);
                ASSERT_NE(box, nullptr);
                const nlohmann::json& theirs = chromium["elements"][id]["box"];
                // Each box measured from its artboard's corner, on the canvas and in the window alike.
                const float ours[4] = {box->rect.x - frame->rect.x, box->rect.y - frame->rect.y, box->rect.w,
                                       box->rect.h};
                // Chromium gives the data-canvas attributes no meaning and stacks the boards in
                // normal flow, so absolute positions cannot agree. Subtracting the frame's corner
                // removes the difference: h in board a should be at 16, 16 on both sides, which is
                // the board's padding.
                const float chromiums[4] = {theirs[0].get<float>() - their_frame[0].get<float>(),
                                            theirs[1].get<float>() - their_frame[1].get<float>(),
                                            theirs[2].get<float>(), theirs[3].get<float>()};
                for (int k = 0; k < 4; ++k) EXPECT_NEAR(ours[k], chromiums[k], 0.5f) << "border box component " << k;
            }
        }
    }
    // A failed ASSERT returns before this line and leaves the page and input file in the scratch
    // directory; failed EXPECTs still reach it.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace olvik::file
