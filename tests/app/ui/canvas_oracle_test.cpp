// The canvas against headless Chromium (label "oracle"; OLVIK_ORACLE=1, node with playwright-core and
// /usr/bin/chromium): an artboard of 40 cards, grabbed from the canvas at zoom 1 with the camera written
// and again once an agent's zoom to it has settled, is as near Chromium's screenshot of the page as the
// offscreen render of the same region (what `olvik --render` writes).
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/pictures.h"
#include "app/export/snapshot.h"
#include "app/images/compare.h"
#include "app/kit/grab.h"
#include "app/mcp_tools/families.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

std::string cards_page() {
    std::ostringstream html;
    html << "<div style=\"width: 1000px; height: 600px; display: grid; grid-template-columns: repeat(8, 1fr); "
            "grid-auto-rows: 1fr; gap: 10px; padding: 10px; box-sizing: border-box; background-color: #f4f4f0\">";
    for (int i = 0; i < 40; ++i) {
        html << "<div style=\"background-color: #ffffff; border: 1px solid #c8c8d4; border-radius: 8px; padding: 8px; "
                "display: flex; flex-direction: column; gap: 6px\">"
             << "<div style=\"height: 24px; border-radius: 4px; background-color: rgb(" << (i * 53) % 256 << ", "
             << (i * 97) % 256 << ", 200)\"></div>"
             << "<div style=\"font-family: DejaVu Sans; font-size: 13px; color: #333333\">Card " << i + 1 << "</div>"
             << "</div>";
    }
    html << "</div>";
    return html.str();
}

RgbaImage rgba(const QImage& picture) {
    const QImage straight = picture.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage out = RgbaImage::blank(std::uint32_t(straight.width()), std::uint32_t(straight.height()));
    for (int y = 0; y < straight.height(); ++y) {
        std::memcpy(out.pixels.data() + std::size_t(y) * out.width * 4, straight.constScanLine(y), out.width * 4);
    }
    return out;
}

TEST(CanvasOracle, TheCanvasIsAsNearChromiumAsTheOffscreenRender) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    const std::string html = cards_page();
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
    auto parsed = design_core::testing::read_html_fragment(html);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_TRUE(design_core::ops::insert_nodes(editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                                               parsed.value(), {0, 0})
                    .ok());
    editor->changed();
    editor->camera = Camera{0, 0, 1};

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new canvas::CanvasView(editor, &window);
    view->setFixedSize(1000, 600);
    layout->addWidget(view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 20; ++i) {
        view->repaint();
        settle();
    }
    const float scale = float(view->devicePixelRatioF());
    const RgbaImage canvas_picture = rgba(kit::grab_window(view));
    // The same camera reached by the agent's zoom from 80 %: the frames of the moving camera, then the
    // settled ones.
    ASSERT_TRUE(mcp_tools::set_viewport(*editor, mcp_tools::Json{{"zoom", 0.8}, {"pan_x", 0}, {"pan_y", 0}}).ok());
    ASSERT_TRUE(mcp_tools::set_viewport(*editor, mcp_tools::Json{{"zoom", 1}, {"pan_x", 0}, {"pan_y", 0}}).ok());
    ASSERT_TRUE(editor->zoomed_at) << "a zoom change";
    view->repaint();
    settle();
    for (int i = 0; i < 200 && (editor->zoomed_at || view->frame_pending()); ++i) {
        QTest::qWait(5);
        view->repaint();
        settle();
    }
    EXPECT_FALSE(editor->zoomed_at);
    EXPECT_EQ(view->pictures().provisional_tiles(), 0u);
    const RgbaImage zoomed_picture = rgba(kit::grab_window(view));

    exports::SnapshotOptions options;
    options.region = design_core::Rect{0, 0, 1000, 600};
    options.scale = scale;
    auto rendered = exports::render_region(exports::SnapshotSource{editor->document, *editor->layout, &editor->images,
                                                                   nullptr, &editor->effects, &process_text_system()},
                                           options);
    ASSERT_TRUE(rendered.ok()) << rendered.error();

    QTemporaryDir folder;
    const nlohmann::json input = {
        {"family", "DejaVu Sans"},
        {"out", folder.path().toStdString()},
        {"pages", {{{"html", html}, {"shots", {{{"x", 0}, {"y", 0}, {"w", 1000}, {"h", 600}, {"scale", scale}}}}}}}};
    const QString input_path = folder.path() + "/input.json";
    std::ofstream(input_path.toStdString()) << input.dump();
    QProcess node;
    node.start("node", {OLVIK_APP_ORACLES "/chromium_paint_shots.mjs", input_path});
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QImage chromium(folder.path() + "/0-0.png");
    ASSERT_FALSE(chromium.isNull());
    const RgbaImage reference = rgba(chromium);

    const compare::Comparison from_render = compare::diff(rendered.value(), reference, 0.1f);
    RecordProperty("render_share", std::to_string(from_render.differing_share));
    for (const auto& [picture, name] : {std::pair{&canvas_picture, "camera written"}, std::pair{&zoomed_picture, "zoomed"}}) {
        SCOPED_TRACE(name);
        const compare::Comparison from_canvas = compare::diff(*picture, reference, 0.1f);
        RecordProperty(std::string("canvas_share_") + (picture == &canvas_picture ? "written" : "zoomed"),
                       std::to_string(from_canvas.differing_share));
        EXPECT_LE(from_canvas.differing_share, from_render.differing_share + 0.001);
        EXPECT_LE(from_canvas.mean_difference, from_render.mean_difference + 0.001);
        std::printf("canvas (%s): %.5f differing, mean %.5f; offscreen render: %.5f differing, mean %.5f\n", name,
                    from_canvas.differing_share, from_canvas.mean_difference, from_render.differing_share,
                    from_render.mean_difference);
    }
}

}  // namespace
}  // namespace olvik::ui_test
