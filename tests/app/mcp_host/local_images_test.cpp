// The local picture files of a synchronous agent call: which sources its arguments name, and what is read
// of them within the per-file and per-call limits.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../editor/editor_fixture.h"
#include "app/images/encode.h"
#include "app/mcp_host/handle.h"
#include "app/mcp_host/local_images.h"
#include "picture_files.h"
#include "scratch_dir.h"

namespace olvik::mcp_host {
namespace {

using nlohmann::ordered_json;

// Checks how picture sources are pulled out of a tool call's arguments, how the named files are
// read, and which calls go ahead without a window. The fixture keeps one real PNG and one text
// file with a .png name in a scratch folder, made after the base set-up and deleted before the
// base tear-down. Sources found in the arguments become the keys of `pictures`, and a key whose
// file gave no picture holds an empty optional. The size limit test stands outside the fixture, so
// it makes and removes its own folder.
class LocalImagesTest : public testing::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        dir = testing::scratch_dir("local-images");
        testing::write_file(dir / "logo.png", testing::opaque_png(6, 4));
        std::ofstream(dir / "bad.png") << "plain text named like a picture";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        EditorTest::TearDown();
    }
    std::filesystem::path dir;
};

TEST_F(LocalImagesTest, SourcesOfACallAndWhatIsRead) {
    const std::string logo = (dir / "logo.png").string();
    const std::string bad = (dir / "bad.png").string();
    ordered_json write_html = {{"html", "<img src=\"" + logo + "\"><div style=\"background-image: url('file://" + bad +
                                            "')\"></div><img src=\"https://example.com/x.png\"><img src=" + logo + ">"}};
    EXPECT_EQ(mcp_tools::LocalImages::sources("write_html", write_html),
              (std::vector<std::string>{logo, "file://" + bad, logo}));
    // Each operation is read by its own tool's rules: `image_src` counts for update_nodes and
    // `html` for write_html, while `html` under update_styles names nothing.
    ordered_json batch = {{"operations",
                           {{{"tool", "update_nodes"}, {"arguments", {{"updates", {{{"node_id", "n1"}, {"image_src", logo}}}}}}},
                            {{"tool", "write_html"}, {"arguments", {{"html", "<img src='/a/b.png'>"}}}},
                            {{"tool", "update_styles"}, {"arguments", {{"html", "<img src='/c.png'>"}}}}}}};
    EXPECT_EQ(mcp_tools::LocalImages::sources("batch_edit", batch), (std::vector<std::string>{logo, "/a/b.png"}));
    EXPECT_TRUE(mcp_tools::LocalImages::sources("update_styles", write_html).empty());

    auto task = local_images(editor, "write_html", write_html);
    mcp_tools::LocalImages read = testing::run_task(task);
    // Three sources give two entries, because the map holds the repeated logo once.
    ASSERT_EQ(read.pictures.size(), 2u);
    EXPECT_TRUE(read.pictures.at(logo).has_value());
    EXPECT_FALSE(read.pictures.at("file://" + bad).has_value());  // text is no picture
}

TEST_F(LocalImagesTest, SynchronousRoadNeedsItsWindow) {
    // The document gets an editor but no window, so update_styles is refused for the window and
    // not for its empty arguments.
    documents::OpenDoc closed;
    closed.editor = editor;
    auto task = handle(closed, "update_styles", ordered_json::object());
    auto result = testing::run_task(task);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "window unavailable: window not found");
    // The picture tools need no window; a screenshot of an empty page says so.
    auto shot = handle(closed, "get_screenshot", ordered_json::object());
    auto empty = testing::run_task(shot);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "the canvas is empty");
}

TEST(LocalImagesCap, FilesPastTheCallsTotalCountAsMissing) {
    const std::filesystem::path dir = testing::scratch_dir("local-images-cap");
    const images::Bytes picture = testing::opaque_png(40, 40);
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 4; ++i) {
        const std::string path = (dir / ("p" + std::to_string(i) + ".png")).string();
        testing::write_file(path, picture);
        files.emplace_back(path, path);
    }
    // Room for two and a half pictures in all: two are read, the rest left out.
    const std::uint64_t cap = picture.size() * 5 / 2;
    // The second picture brings the total to 2 of the 2.5 allowed and the third would make it 3.
    // Files left out still get a key.
    mcp_tools::LocalImages read = read_local_images(files, 1 << 20, cap);
    ASSERT_EQ(read.pictures.size(), 4u);
    EXPECT_TRUE(read.pictures.at(files[0].first).has_value());
    EXPECT_TRUE(read.pictures.at(files[1].first).has_value());
    EXPECT_FALSE(read.pictures.at(files[2].first).has_value());
    EXPECT_FALSE(read.pictures.at(files[3].first).has_value());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace olvik::mcp_host
