// Resizing the selection by its handles, through real input to the canvas's window on the offscreen
// platform: the rectangle each handle gives, with Shift keeping the aspect, several layers scaled into
// it, edges snapping onto siblings with guides on the rectangle's lines, the threshold, layers removed
// under the drag, vector paths drawn at their new size at the release, and one undo step per resize.

#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/resize.h"
#include "app/export/html_export.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "design-core/ops/insert.h"
#include "design-core/vector/vector_node.h"
#include "html_fragment.h"
#include "canvas_fixture.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using canvas::CanvasView;
using canvas::Guide;
using design_core::NodeId;
using design_core::Point;

// The camera is panned by (50, 50): a canvas point p is at p + (50, 50) on the canvas widget.
constexpr int kPan = 50;

class CanvasResizeTest : public CanvasFixture {
  protected:
    void open() { CanvasFixture::open(Camera{kPan, kPan, 1}); }
    static QPoint on_screen(Point canvas) { return QPoint(int(canvas.x) + kPan, int(canvas.y) + kPan); }
    // Press the handle at canvas point `handle`, move by `by` window pixels with `keys` held.
    void hold(Point handle, QPoint by, Qt::KeyboardModifiers keys = {}) {
        press(view, Qt::LeftButton, on_screen(handle));
        hover(view, on_screen(handle) + by, keys);
    }
    void resize(Point handle, QPoint by, Qt::KeyboardModifiers keys = {}) {
        hold(handle, by, keys);
        release(view, Qt::LeftButton, on_screen(handle) + by);
        frame();
    }
    std::size_t undo_depth() const { return editor->document.undo_steps().size(); }

};

TEST_F(CanvasResizeTest, EachHandleGivesItsRectangle) {
    // 200 × 100 at the origin, its sizes in rem so that a written axis shows as pixels.
    insert(
        "<div data-name=\"Card\" style=\"width: 12.5rem; height: 6.25rem; background-color: "
        "#3b6fd8\">C</div>",
        {0, 0});
    open();
    struct Case {
        const char* what;
        Point handle;
        QPoint by;
        Qt::KeyboardModifiers keys;
        const char *width, *height;
        Point at;
    };
    const Case cases[] = {
        {"right +50: the height untouched", {200, 50}, {50, 0}, {}, "250px", "6.25rem", {0, 0}},
        {"bottom-right with Shift, (+100, 0)",
         {200, 100},
         {100, 0},
         Qt::ShiftModifier,
         "300px",
         "150px",
         {0, 0}},
        {"top with Shift −20: the bottom stays, the width grows right",
         {100, 0},
         {0, -20},
         Qt::ShiftModifier,
         "240px",
         "120px",
         {0, -20}},
        {"left +300: one unit wide, never mirrored", {0, 50}, {300, 0}, {}, "1px", "6.25rem", {300, 0}},
        {"bottom +30: the width untouched", {100, 100}, {0, 30}, {}, "12.5rem", "130px", {0, 0}},
    };
    const NodeId card = named("Card");
    for (const Case& c : cases) {
        editor->select({card});
        frame();
        const std::size_t depth = undo_depth();
        resize(c.handle, c.by, c.keys);
        EXPECT_EQ(css("Card", "width"), c.width) << c.what;
        EXPECT_EQ(css("Card", "height"), c.height) << c.what;
        EXPECT_EQ(editor->document.root_position(card), c.at) << c.what;
        EXPECT_EQ(undo_depth(), depth + 1) << c.what;
        ASSERT_TRUE(editor->undo()) << c.what;
        EXPECT_EQ(css("Card", "width"), "12.5rem") << c.what;
        EXPECT_EQ(editor->document.root_position(card), (Point{0, 0})) << c.what;
    }
}

TEST_F(CanvasResizeTest, SeveralLayersScaleIntoTheNewRectangle) {
    // An absolute child at x 0 and a top-level layer at x 100, each 100 wide.
    insert(
        "<div data-name=\"F\" style=\"width: 100px; height: 100px; position: relative\">"
        "<div data-name=\"A\" style=\"position: absolute; left: 0px; top: 0px; width: 100px; height: 100px; "
        "background-color: #3b6fd8\"></div></div>",
        {0, 0});
    insert("<div data-name=\"B\" style=\"width: 100px; height: 100px; background-color: #e0803a\">B</div>",
           {100, 0});
    insert(
        "<div data-name=\"Row\" style=\"display: flex; width: 300px; height: 100px\">"
        "<div data-name=\"C1\" style=\"width: 100px; height: 50px\">1</div>"
        "<div data-name=\"C2\" style=\"width: 100px; height: 50px\">2</div></div>",
        {0, 200});
    open();
    editor->select({named("A"), named("B")});
    frame();
    // To 400 wide by the right handle: x 0 and 200, widths 200.
    resize({200, 50}, {200, 0});
    EXPECT_EQ(css("A", "width"), "200px");
    EXPECT_EQ(css("A", "left"), "0px");
    EXPECT_EQ(css("B", "width"), "200px");
    EXPECT_EQ(editor->document.root_position(named("B")), (Point{200, 0}));
    EXPECT_EQ(css("A", "height"), "100px");
    // A flex child is only resized; the flow places it.
    editor->select({named("C1")});
    frame();
    resize({100, 225}, {20, 0});
    EXPECT_EQ(css("C1", "width"), "120px");
    EXPECT_EQ(css("C1", "position"), "unset");
    EXPECT_EQ(css("C1", "left"), "unset");
}

TEST_F(CanvasResizeTest, EdgesSnapOntoSiblingsWithGuidesOnTheirLines) {
    insert(
        "<div data-name=\"F\" style=\"width: 400px; height: 200px; position: relative\">"
        "<div data-name=\"S1\" style=\"position: absolute; left: 20px; top: 30px; width: 100px; height: "
        "100px\">"
        "</div><div data-name=\"S2\" style=\"position: absolute; left: 150px; top: 0px; width: 50px; "
        "height: 50px\"></div></div>",
        {0, 0});
    open();
    struct Case {
        const char* what;
        int by;
        Qt::KeyboardModifiers keys;
        const char *width, *height;
        float guide_end;  // 0: no guide
    };
    // The guide at S2's left edge runs from S2's top to the rectangle's bottom.
    const Case cases[] = {
        {"4 short of the sibling: snapped onto it", 26, {}, "130px", "100px", 130},
        {"with Shift: no snap and no guide off the line", 26, Qt::ShiftModifier, "126px", "126px", 0},
        {"with Shift on the line: a guide", 30, Qt::ShiftModifier, "130px", "130px", 160},
        {"with Control: no snap", 26, Qt::ControlModifier, "126px", "100px", 0},
    };
    for (const Case& c : cases) {
        editor->select({named("S1")});
        frame();
        hold({120, 80}, {c.by, 0}, c.keys);
        const std::vector<Guide> expected =
            c.guide_end > 0 ? std::vector<Guide>{Guide{150, 0, c.guide_end, true}} : std::vector<Guide>{};
        EXPECT_EQ(view->guides(), expected) << c.what;
        // The step as the script target's dump shows it.
        ASSERT_TRUE(view->last_resize()) << c.what;
        EXPECT_EQ(view->last_resize()->guides, expected) << c.what;
        EXPECT_EQ(view->last_resize()->set_height, c.keys == Qt::ShiftModifier) << c.what;
        release(view, Qt::LeftButton, on_screen({120, 80}) + QPoint(c.by, 0));
        frame();
        EXPECT_TRUE(view->guides().empty()) << c.what;
        EXPECT_FALSE(view->last_resize()) << c.what;
        EXPECT_EQ(css("S1", "width"), c.width) << c.what;
        EXPECT_EQ(css("S1", "height"), c.height) << c.what;
        EXPECT_EQ(css("S1", "left"), "20px") << c.what;
        ASSERT_TRUE(editor->undo()) << c.what;
    }
}

TEST_F(CanvasResizeTest, PicturesOfAResizeWithItsGuideAndSizeInLightAndDark) {
    insert(
        "<div data-name=\"F\" style=\"width: 400px; height: 200px; position: relative; background-color: "
        "#f4f4f0\"><div data-name=\"S1\" style=\"position: absolute; left: 20px; top: 30px; width: 100px; "
        "height: 100px; background-color: #3b6fd8\"></div><div data-name=\"S2\" style=\"position: absolute; "
        "left: 150px; top: 0px; width: 50px; height: 50px; background-color: #e0803a\"></div></div>",
        {0, 0});
    open();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        editor->select({named("S1")});
        frame();
        hold({120, 80}, {26, 0});
        frame();
        ASSERT_EQ(view->guides().size(), 1u);
        shoot(&window(),
              std::string("canvas-resize-guide") + (mode == kit::Mode::Light ? "-light" : "-dark"));
        release(view, Qt::LeftButton, on_screen({146, 80}));
        frame();
        ASSERT_TRUE(editor->undo());
    }
    palette::apply(kit::Mode::Light);
}

TEST_F(CanvasResizeTest, TheThresholdRemovedLayersAndOneUndo) {
    insert("<div data-name=\"A\" style=\"width: 100px; height: 100px; background-color: #3b6fd8\">A</div>",
           {0, 0});
    insert("<div data-name=\"B\" style=\"width: 100px; height: 100px; background-color: #e0803a\">B</div>",
           {100, 0});
    open();
    const NodeId a = named("A"), b = named("B");
    editor->select({a, b});
    frame();
    const std::uint64_t version = editor->document.version();
    const std::size_t depth = undo_depth();
    // 2 window pixels are still a click; 3 start the resize.
    hold({200, 50}, {2, 0});
    ASSERT_NE(std::get_if<canvas::Resize>(&view->gesture()), nullptr);
    EXPECT_FALSE(std::get_if<canvas::Resize>(&view->gesture())->dragging);
    EXPECT_EQ(editor->document.version(), version);
    hover(view, on_screen({203, 50}));
    EXPECT_TRUE(std::get_if<canvas::Resize>(&view->gesture())->dragging);
    EXPECT_EQ(css("B", "width"), "102px");  // 203 / 200 of 100, rounded
    // B goes under the drag; A is still resized, many times, as one step.
    editor->document.remove(b);
    editor->changed();
    for (int x = 210; x <= 300; x += 10) hover(view, on_screen({float(x), 50}));
    release(view, Qt::LeftButton, on_screen({300, 50}));
    frame();
    EXPECT_EQ(css("A", "width"), "150px");
    EXPECT_EQ(undo_depth(), depth + 1);
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(css("A", "width"), "100px");
    EXPECT_TRUE(editor->document.contains(b));
    EXPECT_EQ(css("B", "width"), "100px");
}

TEST_F(CanvasResizeTest, AVectorIsDrawnAtItsNewSizeAtTheRelease) {
    design_core::VectorPath path;
    path.points = {{std::nullopt, std::nullopt, {0, 0}}, {std::nullopt, std::nullopt, {100, 50}}};
    auto [vector, at] = design_core::vector_node::create(editor->document, path, "#000000", std::nullopt, 2);
    editor->document.attach(vector, std::nullopt, std::nullopt, at);
    editor->changed();
    open();
    editor->select({vector});
    frame();
    const design_core::Rect box = editor->layout->get(vector)->rect;
    hold({box.x + box.w, box.y + box.h}, {100, 50});
    const design_core::Content stretched = editor->document.get(vector)->content;
    release(view, Qt::LeftButton, on_screen({box.x + box.w, box.y + box.h}) + QPoint(100, 50));
    frame();
    // The path is written again at the new size, its stroke kept.
    EXPECT_FALSE(editor->document.get(vector)->content == stretched);
    const std::optional<design_core::VectorPath> baked =
        design_core::vector_node::path_in_box(editor->document, vector, box.w + 100, box.h + 50);
    ASSERT_TRUE(baked);
    ASSERT_EQ(baked->points.size(), 2u);
    EXPECT_NEAR(baked->points[1].point.x - baked->points[0].point.x, 200, 0.5);
    EXPECT_NEAR(baked->points[1].point.y - baked->points[0].point.y, 100, 0.5);
}

// Cards of a flex row, a grid cell and an absolute child resized on the canvas: Chromium lays the exported
// artboard out with each box at the size and place the canvas showed.
TEST_F(CanvasResizeTest, ResizedBoxesAreWhereChromiumPutsTheExport) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    insert(
        "<div data-name=\"Board\" data-box=\"board\" style=\"width: 500px; height: 300px; padding: 10px; "
        "box-sizing: border-box; position: relative; background-color: #ffffff\">"
        "<div style=\"display: flex; gap: 8px; align-items: flex-start; height: 90px\">"
        "<div data-name=\"F1\" data-box=\"f1\" style=\"width: 60px; height: 40px; background-color: "
        "#3b6fd8\">"
        "</div><div data-box=\"f2\" style=\"width: 60px; height: 40px; background-color: "
        "#e0803a\"></div></div>"
        "<div style=\"display: grid; grid-template-columns: 80px 80px; gap: 6px; align-items: start; "
        "justify-items: start\"><div data-name=\"G1\" data-box=\"g1\" style=\"width: 50px; height: 30px; "
        "background-color: #50a060\"></div><div data-box=\"g2\" style=\"height: 30px\"></div></div>"
        "<div data-name=\"Abs\" data-box=\"abs\" style=\"position: absolute; left: 300px; top: 150px; "
        "width: 80px; height: 60px; background-color: #aa4444\"></div></div>",
        {0, 0});
    open();
    struct Step {
        const char* layer;
        QPoint by;
        Qt::KeyboardModifiers keys;
    };
    const Step steps[] = {{"F1", {45, 23}, {}}, {"G1", {21, 9}, {}}, {"Abs", {-45, 30}, Qt::ShiftModifier}};
    for (const Step& step : steps) {
        editor->select({named(step.layer)});
        frame();
        const design_core::Rect box = editor->layout->get(named(step.layer))->rect;
        resize({box.x + box.w, box.y + box.h}, step.by, step.keys);
    }
    const design_core::Rect board = editor->layout->get(named("Board"))->rect;
    QTemporaryDir dir;
    const std::string page = dir.filePath("board.html").toStdString();
    std::ofstream(page) << exports::HtmlExport::of_layer(
                               exports::HtmlExportSource{editor->document, editor->images, editor->web_fonts,
                                                         editor->default_family},
                               named("Board"))
                               .build();
    QProcess node;
    node.start("node", {OLVIK_UI_ORACLES "/chromium_boxes.mjs", QString::fromStdString(page)});
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json boxes = nlohmann::json::parse(node.readAllStandardOutput().toStdString())[0];
    const auto& origin = boxes["board"];
    // Every marked box, the resized ones and the neighbours the layout moved for them.
    const std::pair<const char*, NodeId> marked[] = {
        {"f1", named("F1")},
        {"f2", editor->document.children(*editor->document.get(named("F1"))->parent)[1]},
        {"g1", named("G1")},
        {"g2", editor->document.children(*editor->document.get(named("G1"))->parent)[1]},
        {"abs", named("Abs")}};
    for (const auto& [key, id] : marked) {
        ASSERT_TRUE(boxes.contains(key)) << key;
        const auto& c = boxes[key];
        const design_core::Rect r = editor->layout->get(id)->rect;
        EXPECT_NEAR(float(c[0]) - float(origin[0]), r.x - board.x, 0.5f) << key;
        EXPECT_NEAR(float(c[1]) - float(origin[1]), r.y - board.y, 0.5f) << key;
        EXPECT_NEAR(float(c[2]), r.w, 0.5f) << key;
        EXPECT_NEAR(float(c[3]), r.h, 0.5f) << key;
    }
    // The resizes wrote what they should: the card 105 × 63, the cell 71 × 39, the absolute card in
    // proportion from its top-left, 35 × 26.
    EXPECT_EQ(css("F1", "width"), "105px");
    EXPECT_EQ(css("F1", "height"), "63px");
    EXPECT_EQ(css("G1", "width"), "71px");
    EXPECT_EQ(css("Abs", "left"), "300px");
    EXPECT_EQ(css("Abs", "width"), "35px");
    EXPECT_EQ(css("Abs", "height"), "26px");
}

}  // namespace
}  // namespace olvik::ui_test
