// The asset, font and comparison tools as agents call them: argument texts, the pictures that may
// leave, and the overlay's single transaction.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "../editor/editor_fixture.h"
#include "app/images/encode.h"
#include "app/mcp_host/asset_tools.h"
#include "app/mcp_host/local_images.h"
#include "loopback_server.h"
#include "picture_files.h"
#include "scratch_dir.h"

namespace olvik::mcp_host {
namespace {

using nlohmann::ordered_json;

// Checks the tools that store, fetch, compare and capture pictures by running each as a task
// against a live editor and reading its answer. A success carries its JSON report as the last
// content item, which is what this helper returns, by reference, so the result must outlive it. A
// refusal carries a text that the tests compare with the exact words an agent sees. Where a tool
// changes the document, the tests count its root layers before and after an undo, to show that one
// call makes one undo step.
const ordered_json& json_of(const ToolResult& result) {
    return std::get<ToolContent::Json>(result.value().back().item).value;
}

// Gives each test an editor and a fresh directory with three files: a real 6 by 4 picture, a text
// file, and a text file with a picture's extension. The base class is set up first and torn down
// last, so the editor is there for as long as the files are.
class AssetTools : public testing::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        dir = testing::scratch_dir("asset-tools");
        testing::write_file(dir / "logo.png", testing::opaque_png(6, 4));
        std::ofstream(dir / "notes.txt") << "plain text, no picture";
        // The extension says PNG but the bytes are text, so a tool that went by the name alone
        // would answer with a MIME type instead of a refusal.
        std::ofstream(dir / "bad.png") << "plain text named like a picture";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        EditorTest::TearDown();
    }
    ToolResult run(async::Task<ToolResult> task) { return finish(task); }
    std::filesystem::path dir;
};

TEST_F(AssetTools, AddAssetStoresPicturesOnly) {
    auto added = run(add_asset(editor, {{"path", "file://" + (dir / "logo.png").string()}}));
    ASSERT_TRUE(added.ok()) << added.error();
    const ordered_json& value = json_of(added);
    const std::string src = value["src"];
    // The stored name is the file's stem, a hyphen, lower-case hex digits and the extension, so
    // the test matches a pattern instead of a fixed name.
    EXPECT_TRUE(std::regex_match(src, std::regex("^logo-[0-9a-f]+\\.png$"))) << src;
    EXPECT_EQ(value["width"], 6);
    EXPECT_EQ(value["height"], 4);
    // The markup repeats the stored name and the picture's own pixel size, so it can be pasted
    // into a layer as it is.
    EXPECT_EQ(value["html"], "<img src=\"" + src + "\" style=\"width: 6px; height: 4px\">");
    EXPECT_TRUE(editor->images.sources.contains(src));
    // The name argument names it; text is refused.
    auto named = run(add_asset(editor, {{"path", (dir / "logo.png").string()}, {"name", "Brand mark"}}));
    ASSERT_TRUE(named.ok());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The space in the given name has become a hyphen.
    EXPECT_EQ(json_of(named)["src"].get<std::string>().rfind("Brand-mark-", 0), 0u);
    auto text = run(add_asset(editor, {{"path", (dir / "notes.txt").string()}}));
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), "that file is not an image Olvik can read (PNG, JPEG, GIF, WebP, BMP or SVG)");
}

TEST_F(AssetTools, GetAssetTexts) {
    // The four top-level elements give the ids in this order: a plain box, an SVG, an image whose
    // file is text, and a box with a background picture. The background's pieces use the raw
    // string delimiter h because the text holds a closing parenthesis followed by a quote, which
    // would end a plain raw string early.
    const auto ids = add(std::string(R"(<div style="width: 10px; height: 10px"></div>)") +
                         R"(<svg width="8" height="8" xmlns="http://www.w3.org/2000/svg"><rect width="8" height="8"/></svg>)" +
                         R"(<img src=")" + (dir / "bad.png").string() + R"(" style="width: 4px; height: 4px">)" +
                         R"h(<div style="width: 10px; height: 10px; background-image: url()h" + (dir / "logo.png").string() +
                         R"h()"></div>)h");
    ASSERT_EQ(ids.size(), 4u);
    editor->ensure_layout();
    struct Case {
        ordered_json arguments;
        std::string outcome;  // the MIME type, or the failure
    };
    // The index matters only for layers that are not pictures themselves: on the plain box, index
    // 0 selects nothing and fails, while on the SVG it is ignored. An index of 1.5 is not a whole
    // number and counts as absent, so the last box gets the same message as a call without an
    // index.
    for (const Case& c : {
             Case{ordered_json::object(), "node_id is required"},
             Case{{{"node_id", ids[0].to_string()}}, "node is not an image or SVG; use background_index for background images"},
             Case{{{"node_id", ids[0].to_string()}, {"background_index", 0}}, "background_index does not select an image URL"},
             Case{{{"node_id", ids[1].to_string()}, {"background_index", 0}}, "image/svg+xml"},
             Case{{{"node_id", ids[2].to_string()}}, "that file is not an image Olvik can read (PNG, JPEG, GIF, WebP, BMP or SVG)"},
             Case{{{"node_id", ids[3].to_string()}, {"background_index", 0}}, "image/png"},
             Case{{{"node_id", ids[3].to_string()}, {"background_index", 1.5}}, "node is not an image or SVG; use background_index for background images"},
         }) {
        auto result = run(get_asset(editor, c.arguments));
        // One field serves both outcomes: a case that should fail but succeeds still breaks the
        // test, because its MIME type is then compared with the failure text.
        if (!result.ok()) {
            EXPECT_EQ(result.error(), c.outcome) << c.arguments.dump();
            continue;
        }
        EXPECT_EQ(json_of(result)["mime_type"], c.outcome) << c.arguments.dump();
    }
}

TEST_F(AssetTools, FontFamilyArguments) {
    // A bare string is not taken as a list of one, and it gets the same message as a missing
    // argument. A list with a number in it gets a message of its own.
    for (auto [arguments, failure] : {std::pair{ordered_json{{"families", "Inter"}}, "families is required"},
                                      std::pair{ordered_json::object(), "families is required"},
                                      std::pair{ordered_json{{"families", {"Inter", 3}}}, "family must be a string"}}) {
        auto result = run(get_font_family_info(editor, arguments));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), failure);
    }
    // An empty list is a valid request and gives an empty answer, unlike a missing one.
    auto none = run(get_font_family_info(editor, {{"families", ordered_json::array()}}));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(json_of(none)["families"].empty());
}

TEST_F(AssetTools, CompareWithOverlayIsOneUndoStepAndChecksTheRevision) {
    const auto ids = add(R"h(<div style="width: 40px; height: 20px; background-color: rgb(200, 0, 0)"></div>)h");
    editor->ensure_layout();
    const std::string layer = ids[0].to_string();
    // Against itself, with spaces around the reference: nothing differs, nothing placed.
    auto same = run(compare_to_reference(editor, {{"reference", "  " + layer + " "}}));
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(json_of(same)["differing_pixels"], 0);
    EXPECT_TRUE(json_of(same)["overlay_node_id"].is_null());
    // A number counts as no reference at all, while a string that fits none of the accepted forms
    // is quoted back in the message.
    for (auto [reference, failure] : {std::pair{ordered_json(5), "reference is required"},
                                      std::pair{ordered_json("nowhere.png"),
                                                "`nowhere.png` is not a layer id, an asset, an absolute path or a URL"}}) {
        auto result = run(compare_to_reference(editor, {{"reference", reference}}));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), failure);
    }
    // The overlay: one locked layer, replaced by the next, one undo step each.
    const std::string file = (dir / "logo.png").string();
    auto first = run(compare_to_reference(editor, {{"reference", file}, {"overlay", true}}));
    ASSERT_TRUE(first.ok()) << first.error();
    const std::string placed = json_of(first)["overlay_node_id"];
    // The id is parsed back from the report and looked up, so the assertion has to come before the
    // dereferences below.
    auto placed_id = design_core::NodeId::parse(placed);
    ASSERT_TRUE(placed_id && editor->document.contains(*placed_id));
    EXPECT_TRUE(editor->document.get(*placed_id)->locked);
    auto second = run(compare_to_reference(editor, {{"reference", file}, {"overlay", true}}));
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(editor->document.contains(*placed_id));
    // Two roots are the compared box and one overlay; had the second call only added its own,
    // there would be three.
    EXPECT_EQ(editor->document.roots().size(), 2u);
    // One undo takes the second overlay away and brings the first back, so the count stays at two.
    // If the removal and the placing were separate steps, a single undo would leave only the box.
    ASSERT_TRUE(editor->undo());
    EXPECT_TRUE(editor->document.contains(*placed_id));
    EXPECT_EQ(editor->document.roots().size(), 2u);
    // A stale revision places nothing.
    const std::uint64_t revision = editor->document.version();
    auto stale = run(compare_to_reference(editor, {{"reference", file}, {"overlay", true}, {"if_revision", revision + 7}}));
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().rfind("Document changed", 0), 0u) << stale.error();
    EXPECT_EQ(editor->document.version(), revision);
}

TEST_F(AssetTools, CaptureUrlPlacesOneUndoStep) {
    testing::LoopbackServer server(dir);
    server.serve("/page.html", "<html><head><title>Served page</title></head><body style=\"margin: 0\">"
                               "<div style=\"width: 300px; height: 120px; background: rgb(0, 160, 90)\">"
                               "<p>Hello</p></div></body></html>");
    const std::string url = server.base() + "/page.html";
    // Each turn undoes its own capture, so the image run starts from the same number of roots as
    // the layers run.
    for (const char* as : {"layers", "image"}) {
        const std::size_t roots = editor->document.roots().size();
        auto captured = run(capture_url(editor, {{"url", url}, {"as", as}, {"width", 400}, {"height", 300}, {"full_page", false}}));
        ASSERT_TRUE(captured.ok()) << captured.error();
        const ordered_json& report = json_of(captured);
        EXPECT_EQ(report["as"], as);
        EXPECT_EQ(report["title"], "Served page");
        EXPECT_EQ(editor->document.roots().size(), roots + 1);
        if (std::string(as) == "image") {
            // The page's only box is 300 by 120, so a picture of 400 by 300 shows that the size
            // comes from the width and height arguments and not from the content.
            EXPECT_EQ(report["width"], 400);
            EXPECT_EQ(report["height"], 300);  // cropped to the viewport
            EXPECT_TRUE(editor->images.sources.contains(report["src"].get<std::string>()));
        }
        ASSERT_TRUE(editor->undo());
        EXPECT_EQ(editor->document.roots().size(), roots);
    }
    // Only web addresses are captured; a file URL is refused with a message that names the
    // accepted schemes, although the asset tool above takes one.
    auto refused = run(capture_url(editor, {{"url", "file:///etc/passwd"}}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "url must start with http:// or https://");
}

}  // namespace
}  // namespace olvik::mcp_host
