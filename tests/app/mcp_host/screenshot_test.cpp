// The picture tools: captions, scales, formats and destinations, read the way agents send them.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "../editor/editor_fixture.h"
#include "app/mcp_host/screenshot.h"
#include "scratch_dir.h"

namespace olvik::mcp_host {
namespace {

using nlohmann::ordered_json;

// Runs the picture tools on one 200 by 100 artboard and decodes the image they return, so that the
// size they report is compared with real pixels. PictureTools adds the artboard and lays it out
// before each test, and its `run` waits for the tool's task. The tables pair an argument with the
// size, caption, type or failure expected for it, including values of the wrong type. File output
// goes to a scratch folder, and window capture is tested with a plain widget.
QImage decoded(const ToolContent& item) {
    const auto& image = std::get<ToolContent::Image>(item.item);
    // The image arrives as base64 text. fromData recognises the format from the bytes, so the
    // helper works for PNG and JPEG alike.
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(image.data)));
}

class PictureTools : public testing::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        artboard = add(R"h(<div style="width: 200px; height: 100px; background-color: rgb(0, 128, 255)"></div>)h").front();
        // The layout is settled here so that the artboard has its size before a test asks for a
        // picture.
        editor->ensure_layout();
    }
    ToolResult run(async::Task<ToolResult> task) { return finish(task); }
    design_core::NodeId artboard;
};

TEST(ScreenshotCaption, ScaleToOneDecimal) {
    EXPECT_EQ(screenshot_caption(200, 100, 2), "400\u00d7200 px at scale 2");
    // 1.25 is exact in binary, so this is a true half: it becomes 1.3, where printf's usual
    // rounding to even would give 1.2.
    EXPECT_EQ(screenshot_caption(200, 100, 1.25f), "250\u00d7125 px at scale 1.3");
    EXPECT_EQ(screenshot_caption(200, 100, 0.1f), "20\u00d710 px at scale 0.1");
    // 33 × 1.5 is 49.5 and 7 × 1.5 is 10.5, giving 50 and 11.
    EXPECT_EQ(screenshot_caption(33, 7, 1.5f), "50\u00d711 px at scale 1.5");  // halves round away from zero
}

TEST_F(PictureTools, ScreenshotClampsTheScaleAndDescribesThePicture) {
    struct Case {
        ordered_json scale;
        int width, height;
        std::string caption;
    };
    // The scale is held between 0.1 and 4, so 10 acts as 4 and 0 as 0.1. The text "2" counts as
    // absent and leaves scale 1, not 2.
    for (const Case& c : {Case{10, 800, 400, "800\u00d7400 px at scale 4"}, // The picture's side is the product rounded up: 200 × 0.1f is a little over 20.
                          Case{0, 21, 11, "20\u00d710 px at scale 0.1"},
                          Case{1.25, 250, 125, "250\u00d7125 px at scale 1.3"},
                          Case{"2", 200, 100, "200\u00d7100 px at scale 1"}}) {
        ordered_json arguments = {{"scale", c.scale}};
        auto result = run(screenshot(editor, arguments));
        ASSERT_TRUE(result.ok()) << result.error();
        const auto& items = result.value();
        ASSERT_EQ(items.size(), 3u);
        const QImage picture = decoded(items[0]);
        EXPECT_EQ(picture.width(), c.width) << c.scale.dump();
        EXPECT_EQ(picture.height(), c.height);
        EXPECT_EQ(std::get<ToolContent::Image>(items[0].item).mime_type, "image/png");
        EXPECT_EQ(std::get<ToolContent::Text>(items[1].item).text, c.caption);
        // Comparing the dumped text checks the order of the members too.
        EXPECT_EQ(std::get<ToolContent::Json>(items[2].item).value.dump(),
                  ordered_json({{"width", c.width}, {"height", c.height}, {"mime_type", "image/png"}}).dump());
    }
    // Layer ids are read as everywhere else.
    auto wrong = run(screenshot(editor, {{"node_id", "n999"}}));
    ASSERT_FALSE(wrong.ok());
    // rfind from position 0 tests for a prefix, so the message may go on after the id.
    EXPECT_EQ(wrong.error().rfind("no layer with id n999", 0), 0u) << wrong.error();
}

TEST_F(PictureTools, ExportImageFormatsAndScales) {
    struct Case {
        ordered_json arguments;
        std::string outcome;  // the MIME type, or the failure
    };
    // The format word must match exactly: "PNG" and "jpeg" are refused, although "jpg" reports the
    // type image/jpeg. A number counts as absent and gives PNG, the default.
    for (const Case& c : {Case{{{"format", "PNG"}}, "format must be png or jpg"},
                          Case{{{"format", "jpeg"}}, "format must be png or jpg"},
                          Case{{{"format", 5}}, "image/png"}, Case{{{"format", "jpg"}}, "image/jpeg"},
                          Case{ordered_json::object(), "image/png"}}) {
        auto result = run(export_image(editor, c.arguments));
        if (!result.ok()) {
            EXPECT_EQ(result.error(), c.outcome) << c.arguments.dump();
            continue;
        }
        const auto& items = result.value();
        ASSERT_EQ(items.size(), 2u);  // the picture and the object, no text
        EXPECT_EQ(std::get<ToolContent::Image>(items[0].item).mime_type, c.outcome) << c.arguments.dump();
        const ordered_json& info = std::get<ToolContent::Json>(items[1].item).value;
        EXPECT_EQ(info["mime_type"], c.outcome);
        // Without a path argument the picture is returned but no file is named.
        EXPECT_TRUE(info["path"].is_null());
    }
    // The clamped scale as asked, a text counting as absent.
    for (auto [scale, reported, width] : {std::tuple{ordered_json(0.25), 0.25, 50}, std::tuple{ordered_json(9), 4.0, 800},
                                          std::tuple{ordered_json("3"), 1.0, 200}}) {
        auto result = run(export_image(editor, {{"scale", scale}}));
        ASSERT_TRUE(result.ok()) << result.error();
        const ordered_json& info = std::get<ToolContent::Json>(result.value()[1].item).value;
        // 200 × 0.25 is 50 pixels; 9 is cut to 4 and gives 800. The reported scale is the one
        // applied, and 0.25, 4 and 1 are exact in binary, so plain equality holds.
        EXPECT_EQ(info["scale"].get<double>(), reported);
        EXPECT_EQ(info["width"], width);
        EXPECT_EQ(decoded(result.value()[0]).width(), width);
    }
}

TEST_F(PictureTools, ExportImageWritesOnlyWhereAndAsAsked) {
    const std::filesystem::path dir = testing::scratch_dir("export-image");
    // The ending .jpeg is accepted for the format "jpg", even though the format word "jpeg" is
    // not.
    const std::string jpeg = (dir / "card.jpeg").string();
    auto first = run(export_image(editor, {{"format", "jpg"}, {"path", jpeg}}));
    ASSERT_TRUE(first.ok()) << first.error();
    const ordered_json& info = std::get<ToolContent::Json>(first.value()[1].item).value;
    EXPECT_EQ(info["path"], jpeg);
    // The reported byte count has to match the finished file on disk.
    EXPECT_EQ(info["bytes"].get<std::uint64_t>(), std::filesystem::file_size(jpeg));
    // Not again without overwrite, and then with it.
    auto again = run(export_image(editor, {{"format", "jpg"}, {"path", jpeg}}));
    ASSERT_FALSE(again.ok());
    // This is the system's own text for a path that already exists, looked for inside a longer
    // message.
    EXPECT_NE(again.error().find("File exists"), std::string::npos) << again.error();
    EXPECT_TRUE(run(export_image(editor, {{"format", "jpg"}, {"path", jpeg}, {"overwrite", true}})).ok());
    // A PNG is not written under a JPEG name, and relative paths are refused.
    auto png_named_jpeg = run(export_image(editor, {{"path", (dir / "x.jpeg").string()}}));
    ASSERT_FALSE(png_named_jpeg.ok());
    // No format is given, so the picture is a PNG and the path's ending does not fit it. The check
    // below shows that the refusal leaves no file behind.
    EXPECT_NE(png_named_jpeg.error().find("path must end in .png"), std::string::npos) << png_named_jpeg.error();
    EXPECT_FALSE(std::filesystem::exists(dir / "x.jpeg"));
    EXPECT_FALSE(run(export_image(editor, {{"path", "relative.png"}})).ok());
    std::filesystem::remove_all(dir);
}

TEST_F(PictureTools, WindowScreenshot) {
    // A QPointer becomes null when its widget is destroyed, so an empty one stands for a window
    // closed before the capture.
    auto gone = run(get_window_screenshot(QPointer<QWidget>()));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), "window not found");
    QWidget window;
    // The window is given a size but is not shown; the picture still has to come out at 120 by 80.
    window.resize(120, 80);
    auto shot = run(get_window_screenshot(QPointer<QWidget>(&window)));
    ASSERT_TRUE(shot.ok()) << shot.error();
    EXPECT_EQ(decoded(shot.value()[0]).size(), QSize(120, 80));
    EXPECT_EQ(std::get<ToolContent::Text>(shot.value()[1].item).text,
              "Screenshot of the app window (what the person sees).");
}

}  // namespace
}  // namespace olvik::mcp_host
