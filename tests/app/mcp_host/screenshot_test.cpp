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

QImage decoded(const ToolContent& item) {
    const auto& image = std::get<ToolContent::Image>(item.item);
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(image.data)));
}

class PictureTools : public testing::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        artboard = add(R"h(<div style="width: 200px; height: 100px; background-color: rgb(0, 128, 255)"></div>)h").front();
        editor->ensure_layout();
    }
    ToolResult run(async::Task<ToolResult> task) { return testing::run_task(task); }
    design_core::NodeId artboard;
};

TEST(ScreenshotCaption, ScaleToOneDecimal) {
    EXPECT_EQ(screenshot_caption(200, 100, 2), "400\u00d7200 px at scale 2");
    EXPECT_EQ(screenshot_caption(200, 100, 1.25f), "250\u00d7125 px at scale 1.3");
    EXPECT_EQ(screenshot_caption(200, 100, 0.1f), "20\u00d710 px at scale 0.1");
    EXPECT_EQ(screenshot_caption(33, 7, 1.5f), "50\u00d711 px at scale 1.5");  // halves round away from zero
}

TEST_F(PictureTools, ScreenshotClampsTheScaleAndDescribesThePicture) {
    struct Case {
        ordered_json scale;
        int width, height;
        std::string caption;
    };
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
        EXPECT_EQ(std::get<ToolContent::Json>(items[2].item).value.dump(),
                  ordered_json({{"width", c.width}, {"height", c.height}, {"mime_type", "image/png"}}).dump());
    }
    // Layer ids are read as everywhere else.
    auto wrong = run(screenshot(editor, {{"node_id", "n999"}}));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().rfind("no layer with id n999", 0), 0u) << wrong.error();
}

TEST_F(PictureTools, WindowScreenshot) {
    auto gone = run(get_window_screenshot(QPointer<QWidget>()));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), "window not found");
    QWidget window;
    window.resize(120, 80);
    auto shot = run(get_window_screenshot(QPointer<QWidget>(&window)));
    ASSERT_TRUE(shot.ok()) << shot.error();
    EXPECT_EQ(decoded(shot.value()[0]).size(), QSize(120, 80));
    EXPECT_EQ(std::get<ToolContent::Text>(shot.value()[1].item).text,
              "Screenshot of the app window (what the person sees).");
}

}  // namespace
}  // namespace olvik::mcp_host
