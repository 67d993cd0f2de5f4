// Drawing on the canvas with the creation tools and the pen, through real input to its window on the
// offscreen platform: frames, rectangles, ellipses, texts and lines placed in flows, absolutely or as
// top-level layers; pen paths closed, snapped, finished and discarded; and a vector's points grabbed,
// dragged, inserted, toggled and deleted, each change its own undo step.

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/overlays.h"
#include "app/export/html_export.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "canvas_fixture.h"
#include "design-core/css/value.h"
#include "design-core/vector/vector_node.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using canvas::CanvasView;
using design_core::Anchor;
using design_core::NodeId;
using design_core::Point;
using design_core::VectorPath;

class CanvasCreateTest : public CanvasFixture {
  protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        testing::bind_keys_once();
    }
    void open(Camera camera = Camera{0, 0, 1}) {
        CanvasFixture::open(camera);
        view->setFocus(Qt::OtherFocusReason);
        settle();
    }
    void press_key(std::string_view keystroke) {
        ASSERT_TRUE(key(keystroke).ok()) << keystroke;
        frame();
    }
    std::size_t undo_depth() const { return editor->document.undo_steps().size(); }
    // Press, moves in steps, release; `keys` held throughout the moves.
    void drag_on(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        press(view, Qt::LeftButton, from, keys);
        for (int i = 1; i <= 4; ++i) hover(view, from + (to - from) * i / 4, keys);
        release(view, Qt::LeftButton, to);
        frame();
    }
    void click_at(QPoint at, Qt::KeyboardModifiers keys = {}) {
        click(view, 1, Qt::LeftButton, keys, at);
        frame();
    }
    // The single layer selected, which the last creation made.
    NodeId made() const {
        EXPECT_EQ(editor->selection.size(), 1u);
        return editor->selection.empty() ? NodeId{} : editor->selection.front();
    }
    std::string css_of(NodeId id, const char* property) const {
        return editor->document.get(id)->style.get(property).value_or("unset");
    }
    // The vector layer's path in canvas points, as an edit would open it.
    std::optional<VectorPath> canvas_path(NodeId id) {
        frame();
        const design_core::LayoutBox* box = editor->layout->get(id);
        if (!box) return std::nullopt;
        auto path = design_core::vector_node::path_in_box(editor->document, id, box->rect.w, box->rect.h);
        if (path) path->map([&](Point p) { return Point{p.x + box->rect.x, p.y + box->rect.y}; });
        return path;
    }
};

// A point within `tolerance` of `p` on both axes.
struct Near {
    Point p;
    float tolerance;
};
::testing::AssertionResult is_near(Point actual, Near near) {
    if (std::abs(actual.x - near.p.x) <= near.tolerance && std::abs(actual.y - near.p.y) <= near.tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not within "
                                         << near.tolerance << " of (" << near.p.x << ", " << near.p.y << ")";
}

// ---- Shapes and frames ----

TEST_F(CanvasCreateTest, AFrameClickOnEmptyCanvasMakesAnArtboardAndOneUndoRemovesIt) {
    open();
    editor->set_tool(Tool::Frame);
    click_at({30, 40});
    const NodeId frame_id = made();
    const design_core::Node* node = editor->document.get(frame_id);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, "Frame 1");
    EXPECT_EQ(node->parent, std::nullopt);
    EXPECT_EQ(css_of(frame_id, "width"), "390px");
    EXPECT_EQ(css_of(frame_id, "height"), "844px");
    EXPECT_EQ(css_of(frame_id, "background-color"), "#FFFFFF");
    EXPECT_EQ(css_of(frame_id, "overflow"), "hidden");
    EXPECT_EQ(css_of(frame_id, "font-family"), editor->default_family);
    EXPECT_TRUE(is_near(editor->document.root_position(frame_id), Near{Point{30, 40}, 0}));
    EXPECT_EQ(editor->tool, Tool::Move);
    EXPECT_EQ(undo_depth(), 1u);
    press_key("secondary-z");
    EXPECT_TRUE(editor->document.roots().empty());
    // The next one on the page is named by the layers there after it.
    insert("<div style=\"width: 20px; height: 20px\"></div>", {600, 300});
    editor->set_tool(Tool::Frame);
    click_at({30, 40});
    EXPECT_EQ(editor->document.get(made())->name, "Frame 2");
}

// Board: a block frame at 40,40 with a 3 px border (its padding box from 43,43); Row: a flex row at 360,40
// with three 40 px squares 10 apart from 370 (middles 390, 440, 490); Grid at 360,200: padding 10, two
// 40 px columns and rows 10 apart, cells G1 370,210, G2 420,210, G3 370,260, G4 420,260.
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"width: 260px; height: 200px; border: 3px solid #333333; "
    "background-color: #ffffff\"></div>";
constexpr const char* kRow =
    "<div data-name=\"Row\" style=\"display: flex; gap: 10px; padding: 10px; width: 200px; height: 60px; "
    "background-color: #eeeeee\">"
    "<div data-name=\"R1\" style=\"width: 40px; height: 40px; background-color: #3b6fd8\"></div>"
    "<div data-name=\"R2\" style=\"width: 40px; height: 40px; background-color: #e0803a\"></div>"
    "<div data-name=\"R3\" style=\"width: 40px; height: 40px; background-color: #50a060\"></div></div>";
constexpr const char* kGrid =
    "<div data-name=\"Grid\" style=\"display: grid; grid-template-columns: 40px 40px; gap: 10px; "
    "padding: 10px; width: 90px; background-color: #eeeeee\">"
    "<div data-name=\"G1\" style=\"height: 40px; background-color: #3b6fd8\"></div>"
    "<div data-name=\"G2\" style=\"height: 40px; background-color: #e0803a\"></div>"
    "<div data-name=\"G3\" style=\"height: 40px; background-color: #50a060\"></div>"
    "<div data-name=\"G4\" style=\"height: 40px; background-color: #a050a0\"></div></div>";

class CanvasCreateInFramesTest : public CanvasCreateTest {
  protected:
    void SetUp() override {
        CanvasCreateTest::SetUp();
        insert(kBoard, {40, 40});
        insert(kRow, {360, 40});
        insert(kGrid, {360, 200});
        open();
    }
    std::size_t index_of(NodeId id) const { return editor->document.index_in_parent(id).value_or(99); }
};

TEST_F(CanvasCreateInFramesTest, EachToolPlacesItsLayerByItsParentsLayoutAsOneUndoStep) {
    struct Case {
        const char* what;
        Tool tool;
        QPoint from, to;  // equal: a click
        const char* parent;
        std::size_t index;  // among the parent's children
        const char* width;
        const char* height;
        const char* left;
        const char* top;
    };
    const Case cases[] = {
        {"a frame clicked in a block frame: 100 × 100, absolute from its padding box", Tool::Frame, {100, 100},
         {100, 100}, "Board", 0, "100px", "100px", "57px", "57px"},
        {"a rectangle dragged there: whole-pixel insets", Tool::Rectangle, {60, 150}, {130, 190}, "Board", 0,
         "70px", "40px", "17px", "107px"},
        {"an ellipse dragged from its bottom right", Tool::Ellipse, {200, 200}, {150, 170}, "Board", 0, "50px",
         "30px", "107px", "127px"},
        {"a rectangle in the row, pressed between R2 and R3", Tool::Rectangle, {465, 60}, {485, 80}, "Row", 2, "20px",
         "20px", "unset", "unset"},
        {"in the row's padding before R1: first", Tool::Rectangle, {365, 60}, {375, 70}, "Row", 0, "10px", "10px", "unset",
         "unset"},
        {"in the grid's second row right of G3: after G3", Tool::Rectangle, {415, 275}, {425, 285}, "Grid",
         3, "10px", "10px", "unset", "unset"},
        {"in the grid's padding beside G1: first", Tool::Rectangle, {365, 215}, {375, 225}, "Grid", 0,
         "10px", "10px", "unset", "unset"},
    };
    for (const Case& c : cases) {
        const std::size_t depth = undo_depth();
        editor->set_tool(c.tool);
        if (c.from == c.to) {
            click_at(c.from);
        } else {
            drag_on(c.from, c.to);
        }
        const NodeId id = made();
        const design_core::Node* node = editor->document.get(id);
        ASSERT_TRUE(node) << c.what;
        EXPECT_EQ(node->parent, named(c.parent)) << c.what;
        EXPECT_EQ(index_of(id), c.index) << c.what;
        EXPECT_EQ(css_of(id, "width"), c.width) << c.what;
        EXPECT_EQ(css_of(id, "height"), c.height) << c.what;
        EXPECT_EQ(css_of(id, "left"), c.left) << c.what;
        EXPECT_EQ(css_of(id, "top"), c.top) << c.what;
        EXPECT_EQ(css_of(id, "position"), std::string(c.left) == "unset" ? "unset" : "absolute") << c.what;
        // Inside a frame: no name, family or clipping of its own.
        EXPECT_EQ(node->name, std::nullopt) << c.what;
        EXPECT_EQ(css_of(id, "font-family"), "unset") << c.what;
        EXPECT_EQ(css_of(id, "overflow"), "unset") << c.what;
        EXPECT_EQ(css_of(id, "background-color"), c.tool == Tool::Frame ? "#FFFFFF" : "#D9D9D9") << c.what;
        EXPECT_EQ(css_of(id, "border-radius"), c.tool == Tool::Ellipse ? "50%" : "unset") << c.what;
        EXPECT_EQ(editor->tool, Tool::Move) << c.what;
        EXPECT_EQ(undo_depth(), depth + 1) << c.what;
        // One undo removes it.
        press_key("secondary-z");
        EXPECT_FALSE(editor->document.contains(id) && editor->document.get(id)->parent) << c.what;
        frame();
    }
}

TEST_F(CanvasCreateInFramesTest, ASideUnderHalfAPixelIsOneAndAClickWithTheLineToolMakesNothing) {
    // At zoom 2.5 one window pixel is 0.4 canvas pixels: a drag 1 × 250 window pixels is no click.
    editor->camera = Camera{-1200, 0, 2.5f};
    editor->notify();
    frame();
    editor->set_tool(Tool::Rectangle);
    drag_on({300, 50}, {301, 300});
    const NodeId id = made();
    EXPECT_EQ(css_of(id, "width"), "1px");
    EXPECT_EQ(css_of(id, "height"), "100px");
    // A Line click: nothing, and the Move tool.
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    frame();
    const std::size_t depth = undo_depth();
    editor->set_tool(Tool::Line);
    click_at({200, 300});
    EXPECT_EQ(undo_depth(), depth);
    EXPECT_EQ(editor->tool, Tool::Move);
    // A Line drag with Shift: a two-point vector named Line on a 45° ray, in the board.
    editor->set_tool(Tool::Line);
    drag_on({60, 60}, {160, 150}, Qt::ShiftModifier);
    const NodeId line = made();
    EXPECT_EQ(editor->document.get(line)->display_name(), "Line");
    EXPECT_EQ(editor->document.get(line)->parent, named("Board"));
    const std::optional<VectorPath> path = canvas_path(line);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->points.size(), 2u);
    EXPECT_TRUE(is_near(path->points[0].point, Near{Point{60, 60}, 0.02f}));
    const float reach = std::hypot(100.0f, 90.0f) / std::sqrt(2.0f);
    EXPECT_TRUE(is_near(path->points[1].point, Near{Point{60 + reach, 60 + reach}, 0.02f}));
    EXPECT_EQ(editor->tool, Tool::Move);
}

TEST_F(CanvasCreateInFramesTest, ATextClickOpensItsEditWithoutASize) {
    editor->set_tool(Tool::Text);
    click_at({100, 120});
    const NodeId id = made();
    const design_core::Node* node = editor->document.get(id);
    ASSERT_TRUE(node && node->content.text_value());
    EXPECT_EQ(node->tag, "p");
    EXPECT_EQ(css_of(id, "width"), "unset");
    EXPECT_EQ(css_of(id, "height"), "unset");
    EXPECT_EQ(css_of(id, "font-size"), "16px");
    EXPECT_EQ(css_of(id, "left"), "57px");
    ASSERT_TRUE(view->text_edit());
    EXPECT_EQ(view->text_edit()->node, id);
    EXPECT_EQ(editor->tool, Tool::Move);
    // At top level it takes the default family; left empty, it leaves no trace.
    press_key("escape");
    EXPECT_FALSE(editor->document.contains(id) && editor->document.get(id)->parent);
    editor->set_tool(Tool::Text);
    click_at({300, 320});
    const NodeId top = made();
    EXPECT_EQ(css_of(top, "font-family"), editor->default_family);
    EXPECT_TRUE(view->text_edit());
}

// ---- The pen ----

class CanvasPenTest : public CanvasCreateTest {
  protected:
    void SetUp() override {
        CanvasCreateTest::SetUp();
        insert(kBoard, {40, 40});
        open();
        editor->set_tool(Tool::Pen);
    }
};

TEST_F(CanvasPenTest, ThreePointsAndAPressOnTheFirstCloseATriangle) {
    const std::size_t depth = undo_depth();
    for (QPoint p : {QPoint(330, 100), QPoint(430, 100), QPoint(380, 180)}) click_at(p);
    ASSERT_TRUE(view->pen());
    EXPECT_EQ(view->pen()->path.points.size(), 3u);
    EXPECT_EQ(undo_depth(), depth);
    click_at({335, 104});  // under 8 window pixels from the first
    EXPECT_FALSE(view->pen());
    const NodeId id = made();
    EXPECT_EQ(editor->document.get(id)->display_name(), "Vector");
    EXPECT_EQ(editor->document.get(id)->parent, std::nullopt);
    EXPECT_EQ(editor->tool, Tool::Move);
    EXPECT_EQ(undo_depth(), depth + 1);
    const std::optional<VectorPath> path = canvas_path(id);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->closed);
    ASSERT_EQ(path->points.size(), 3u);
    EXPECT_TRUE(is_near(path->points[2].point, Near{Point{380, 180}, 0.02f}));
    EXPECT_EQ(editor->document.get(id)->attr("stroke-width").value_or(""), "2");
    EXPECT_EQ(editor->document.get(id)->attr("stroke").value_or(""), "#000000");
    EXPECT_EQ(editor->document.get(id)->attr("fill").value_or(""), "none");
    press_key("secondary-z");
    EXPECT_TRUE(editor->document.roots().size() == 1);
}

TEST_F(CanvasPenTest, APressOnTheOnlyPointAddsASecondAndShiftKeeps45DegreeSteps) {
    click_at({300, 100});
    click_at({302, 101});
    ASSERT_TRUE(view->pen());
    EXPECT_EQ(view->pen()->path.points.size(), 2u);
    // From (302, 101) towards (402, 131): 16.7° snaps to 0° at the pressed distance.
    click_at({402, 131}, Qt::ShiftModifier);
    ASSERT_EQ(view->pen()->path.points.size(), 3u);
    EXPECT_TRUE(is_near(view->pen()->path.points[2].point, Near{Point{302 + std::hypot(100.0f, 30.0f), 101}, 0.01f}));
    // The preview follows the same steps.
    hover(view, QPoint(402, 200), Qt::ShiftModifier);
    const Point last = view->pen()->path.points[2].point;
    const Point preview = view->pen()->preview;
    const float angle = std::atan2(preview.y - last.y, preview.x - last.x) / (3.14159265f / 4);
    EXPECT_NEAR(angle, std::round(angle), 1e-4);
    // Finishing from the keyboard (Enter) keeps the open path.
    press_key("enter");
    EXPECT_FALSE(view->pen());
    EXPECT_EQ(canvas_path(made())->points.size(), 3u);
}

TEST_F(CanvasPenTest, EscapeWithOnePointDiscardsItAndAnotherToolFinishesThePath) {
    const std::size_t depth = undo_depth();
    click_at({300, 100});
    press_key("escape");
    EXPECT_FALSE(view->pen());
    EXPECT_EQ(editor->tool, Tool::Move);
    EXPECT_EQ(undo_depth(), depth);
    // Three points, then the Rectangle tool: the vector is made and the Rectangle tool stays.
    editor->set_tool(Tool::Pen);
    for (QPoint p : {QPoint(300, 100), QPoint(400, 100), QPoint(350, 180)}) click_at(p);
    press_key("r");
    EXPECT_FALSE(view->pen());
    EXPECT_EQ(editor->tool, Tool::Rectangle);
    EXPECT_EQ(undo_depth(), depth + 1);
    EXPECT_EQ(canvas_path(made())->points.size(), 3u);
}

TEST_F(CanvasPenTest, APathInABlockFrameHasInsetsInHundredthsAndOneOnAnotherPageIsARoot) {
    // At zoom 3 canvas points fall between pixels.
    editor->camera = Camera{0, 0, 3};
    editor->notify();
    frame();
    for (QPoint p : {QPoint(200, 200), QPoint(301, 250)}) click_at(p);
    press_key("enter");
    const NodeId id = made();
    EXPECT_EQ(editor->document.get(id)->parent, named("Board"));
    EXPECT_EQ(css_of(id, "position"), "absolute");
    // Box: the path's bounds less the 1-pixel half stroke, from the padding box at 43,43.
    EXPECT_EQ(css_of(id, "left"), design_core::fmt_num(design_core::round_hundredths(200 / 3.0f - 1 - 43)) + "px");
    EXPECT_EQ(css_of(id, "top"), design_core::fmt_num(design_core::round_hundredths(200 / 3.0f - 1 - 43)) + "px");
    EXPECT_EQ(css_of(id, "left"), "22.67px");
    // Begun in the board, finished while another page shows: a top-level layer there.
    editor->camera = Camera{0, 0, 1};
    editor->set_tool(Tool::Pen);
    frame();
    click_at({100, 100});
    click_at({150, 150});
    const std::size_t page = editor->add_page();
    editor->show_page(page);
    frame();
    press_key("enter");
    const NodeId root = made();
    EXPECT_EQ(editor->document.get(root)->parent, std::nullopt);
    EXPECT_EQ(editor->document.page_of(root), page);
}

// ---- Vector points ----

// A vector layer drawn with the pen along `points` (view points at zoom 1), then opened for editing.
class CanvasVectorEditTest : public CanvasCreateTest {
  protected:
    void SetUp() override {
        CanvasCreateTest::SetUp();
        open();
    }
    NodeId draw(std::initializer_list<QPoint> points, bool closed) {
        editor->set_tool(Tool::Pen);
        for (QPoint p : points) click_at(p);
        if (closed) {
            click_at(*points.begin());
        } else {
            press_key("enter");
        }
        return made();
    }
    void edit(NodeId id) {
        editor->select({id});
        view->begin_vector_edit(id);
        frame();
        ASSERT_TRUE(view->vector_edit());
    }
    const VectorPath& points() const { return view->vector_edit()->path; }
    std::size_t path_drag_index() const { return std::get<canvas::PathDrag>(view->gesture()).index; }
};

TEST_F(CanvasVectorEditTest, APentagonClosedOnItsFirstPointOpensWithFiveAnchorsAndDeleteLeavesFour) {
    struct Case {
        const char* name;
        Camera camera;
        QPoint closing;  // the closing press, from the first point
    };
    const std::vector<Case> cases{
        {"on the first point", Camera{0, 0, 1}, QPoint(0, 0)},
        {"within the closing distance", Camera{0, 0, 1}, QPoint(3, -2)},
        {"at zoom 2, between pixels", Camera{-37, -11, 2}, QPoint(1, 1)},
    };
    const std::vector<QPoint> corners{QPoint(300, 100), QPoint(400, 170), QPoint(360, 280), QPoint(240, 280),
                                      QPoint(200, 170)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->camera = c.camera;
        editor->notify();
        frame();
        editor->set_tool(Tool::Pen);
        for (QPoint p : corners) click_at(p);
        click_at(corners.front() + c.closing);
        const NodeId id = made();
        const std::optional<VectorPath> drawn = canvas_path(id);
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(drawn->closed);
        EXPECT_EQ(drawn->points.size(), 5u);
        // A double-click inside opens its points: five, the first where it was drawn.
        click(view, 2, Qt::LeftButton, {}, QPoint(300, 200));
        frame();
        ASSERT_TRUE(view->vector_edit());
        ASSERT_EQ(points().points.size(), 5u);
        EXPECT_TRUE(points().closed);
        const auto on_view = [&](Point p) {
            return QPoint(int(std::lround(p.x * c.camera.zoom + c.camera.pan_x)),
                          int(std::lround(p.y * c.camera.zoom + c.camera.pan_y)));
        };
        const VectorPath& opened = points();
        for (std::size_t i = 0; i < corners.size(); ++i)
            EXPECT_LE((on_view(opened.points[i].point) - corners[i]).manhattanLength(), 2) << i;
        // A click selects the third anchor; Delete takes it alone.
        click_at(on_view(opened.points[2].point));
        ASSERT_EQ(view->vector_edit()->selected, std::optional<std::size_t>(2));
        press_key("delete");
        ASSERT_TRUE(view->vector_edit());
        EXPECT_EQ(points().points.size(), 4u);
        const std::optional<VectorPath> left = canvas_path(id);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->points.size(), 4u);
        EXPECT_TRUE(left->closed);
        press_key("escape");
        editor->document.remove(id);
        editor->select({});
        frame();
    }
}

TEST_F(CanvasVectorEditTest, APointIsGrabbedWithinSixWindowPixelsAtAnyZoom) {
    const NodeId line = draw({QPoint(100, 100), QPoint(160, 100)}, false);
    for (float zoom : {0.5f, 1.0f, 4.0f}) {
        // The first anchor, canvas (100, 100), shown at window (200, 180).
        editor->camera = Camera{200 - 100 * zoom, 180 - 100 * zoom, zoom};
        editor->notify();
        frame();
        edit(line);
        press(view, Qt::LeftButton, QPoint(194, 180));
        EXPECT_TRUE(std::holds_alternative<canvas::PathDrag>(view->gesture())) << zoom;
        release(view, Qt::LeftButton, QPoint(194, 180));
        EXPECT_EQ(view->vector_edit()->selected, 0u) << zoom;
        // 7 pixels off, beyond the end of the line: a miss ends the edit and starts a marquee.
        press(view, Qt::LeftButton, QPoint(193, 180));
        EXPECT_FALSE(view->vector_edit()) << zoom;
        EXPECT_TRUE(std::holds_alternative<canvas::Marquee>(view->gesture())) << zoom;
        release(view, Qt::LeftButton, QPoint(193, 180));
        frame();
    }
}

TEST_F(CanvasVectorEditTest, AnOutHandleOnItsInHandleIsGrabbedFirstAndAltKeepsTheOther) {
    const NodeId id = draw({QPoint(100, 200), QPoint(200, 200), QPoint(300, 200)}, false);
    edit(id);
    // The middle point made smooth by a double-click: handles along its neighbours, at a sixth of their
    // distance (about 33 pixels each side).
    click(view, 2, Qt::LeftButton, {}, QPoint(200, 200));
    frame();
    ASSERT_TRUE(points().points[1].in_handle && points().points[1].out_handle);
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    const Point out = *points().points[1].out_handle;
    const Point in = *points().points[1].in_handle;
    // Dragging the out-handle up by 30 turns the in-handle opposite, at its own length.
    const std::size_t depth = undo_depth();
    drag_on(QPoint(int(out.x), int(out.y)), QPoint(int(out.x), int(out.y) - 30));
    const Anchor& a = points().points[1];
    const float length = std::hypot(in.x - 200, in.y - 200);
    const Point grabbed = *a.out_handle;
    const float reach = std::hypot(grabbed.x - 200, grabbed.y - 200);
    EXPECT_TRUE(is_near(*a.in_handle,
                Near{Point{200 - length * (grabbed.x - 200) / reach, 200 - length * (grabbed.y - 200) / reach}, 0.05f}));
    EXPECT_EQ(undo_depth(), depth + 1);
    // With Alt the in-handle stays.
    const Point in_before = *points().points[1].in_handle;
    const Point out_now = *points().points[1].out_handle;
    drag_on(QPoint(int(std::round(out_now.x)), int(std::round(out_now.y))),
            QPoint(int(std::round(out_now.x)) + 20, int(std::round(out_now.y))), Qt::AltModifier);
    EXPECT_TRUE(is_near(*points().points[1].in_handle, Near{in_before, 0.02f}));
    // Both handles on one spot: the out-handle wins.
    VectorPath same = points();
    same.points[1].in_handle = Point{200, 150};
    same.points[1].out_handle = Point{200, 150};
    view->set_vector_edit(canvas::VectorEdit{id, same, 1, view->vector_edit()->origin});
    view->write_path(std::nullopt);
    frame();
    press(view, Qt::LeftButton, QPoint(200, 150));
    ASSERT_TRUE(std::holds_alternative<canvas::PathDrag>(view->gesture()));
    EXPECT_EQ(std::get<canvas::PathDrag>(view->gesture()).part, 2);
    release(view, Qt::LeftButton, QPoint(200, 150));
}

TEST_F(CanvasVectorEditTest, AClickMovesNothingBeforeThreePixelsAndASegmentClickInsertsAndDrags) {
    const NodeId id = draw({QPoint(100, 200), QPoint(300, 200)}, false);
    edit(id);
    const std::size_t depth = undo_depth();
    press(view, Qt::LeftButton, QPoint(100, 200));
    hover(view, QPoint(102, 201));
    EXPECT_TRUE(is_near(points().points[0].point, Near{Point{100, 200}, 0.01f}));
    EXPECT_EQ(undo_depth(), depth);
    hover(view, QPoint(103, 200));
    EXPECT_TRUE(is_near(points().points[0].point, Near{Point{103, 200}, 0.01f}));
    release(view, Qt::LeftButton, QPoint(103, 200));
    EXPECT_EQ(undo_depth(), depth + 1);
    // On the segment: a point inserted there (its own step), then dragged (another).
    press(view, Qt::LeftButton, QPoint(200, 203));
    ASSERT_EQ(points().points.size(), 3u);
    EXPECT_EQ(path_drag_index(), 1u);
    EXPECT_EQ(view->vector_edit()->selected, 1u);
    hover(view, QPoint(200, 240));
    release(view, Qt::LeftButton, QPoint(200, 240));
    EXPECT_TRUE(is_near(points().points[1].point, Near{Point{201.5f, 237}, 1.5f}));
    EXPECT_EQ(undo_depth(), depth + 3);
    // Delete takes the selected point out; on two points it does nothing.
    press_key("delete");
    EXPECT_EQ(points().points.size(), 2u);
    EXPECT_EQ(undo_depth(), depth + 4);
    click_at({300, 200});
    press_key("delete");
    EXPECT_EQ(points().points.size(), 2u);
    EXPECT_TRUE(editor->document.contains(id));
    EXPECT_EQ(undo_depth(), depth + 4);
    // A write of the same path leaves no step.
    view->write_path(std::nullopt);
    EXPECT_EQ(undo_depth(), depth + 4);
    // Undo ends the edit.
    press_key("secondary-z");
    EXPECT_FALSE(view->vector_edit());
}

TEST_F(CanvasVectorEditTest, EachDragIsOneStepUnlessThePointerRestsASecondAndAHalf) {
    const NodeId id = draw({QPoint(100, 200), QPoint(300, 200), QPoint(200, 100)}, true);
    edit(id);
    const std::size_t depth = undo_depth();
    drag_on(QPoint(100, 200), QPoint(120, 220));
    drag_on(QPoint(120, 220), QPoint(100, 200));
    EXPECT_EQ(undo_depth(), depth + 2);
    // One drag of 50 moves: one step, and the edit stays open through every write.
    press(view, Qt::LeftButton, QPoint(300, 200));
    for (int i = 1; i <= 50; ++i) hover(view, QPoint(300 + i, 200 + i / 2));
    release(view, Qt::LeftButton, QPoint(350, 225));
    ASSERT_TRUE(view->vector_edit());
    EXPECT_EQ(undo_depth(), depth + 3);
    EXPECT_TRUE(is_near(points().points[1].point, Near{Point{350, 225}, 0.01f}));
    // A rest of 1.5 s between two moves of one drag starts a new step.
    press(view, Qt::LeftButton, QPoint(200, 100));
    hover(view, QPoint(210, 100));
    clock->set(clock->now() + 1500ms);
    hover(view, QPoint(220, 100));
    release(view, Qt::LeftButton, QPoint(220, 100));
    EXPECT_EQ(undo_depth(), depth + 5);
    // Undo puts the last piece back and ends the edit.
    press_key("secondary-z");
    EXPECT_FALSE(view->vector_edit());
    const std::optional<VectorPath> path = canvas_path(id);
    ASSERT_TRUE(path);
    EXPECT_TRUE(is_near(path->points[2].point, Near{Point{210, 100}, 0.02f}));
}

TEST_F(CanvasVectorEditTest, APenDragPullsOutMirroredHandles) {
    editor->set_tool(Tool::Pen);
    click_at({100, 100});
    press(view, Qt::LeftButton, QPoint(200, 100));
    hover(view, QPoint(201, 101));  // under 3 pixels: still a corner
    EXPECT_FALSE(view->pen()->path.points[1].out_handle);
    hover(view, QPoint(240, 130));
    const Anchor& a = view->pen()->path.points[1];
    ASSERT_TRUE(a.in_handle && a.out_handle);
    EXPECT_TRUE(is_near(*a.out_handle, Near{Point{240, 130}, 0}));
    EXPECT_TRUE(is_near(*a.in_handle, Near{Point{160, 70}, 0}));
    EXPECT_TRUE(is_near(a.point, Near{Point{200, 100}, 0}));
    release(view, Qt::LeftButton, QPoint(240, 130));
    // The preview follows the pointer without a button.
    hover(view, QPoint(300, 160));
    EXPECT_TRUE(is_near(view->pen()->preview, Near{Point{300, 160}, 0}));
}

// ---- Against Chromium ----

// A rectangle, an ellipse, a text, a line and a pen path drawn in an artboard: Chromium lays the exported
// artboard out with each box where the canvas has it, and the strokes pass through the points clicked.
TEST_F(CanvasCreateTest, DrawnLayersAreWhereChromiumPutsTheExport) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    insert("<div data-name=\"Board\" style=\"width: 600px; height: 340px; border: 2px solid #888888; "
           "background-color: #ffffff\"></div>",
           {10, 10});
    open();
    std::vector<std::pair<std::string, NodeId>> drawn;
    editor->set_tool(Tool::Rectangle);
    drag_on({40, 40}, {141, 97});
    drawn.emplace_back("rectangle", made());
    editor->set_tool(Tool::Ellipse);
    drag_on({180, 40}, {250, 90});
    drawn.emplace_back("ellipse", made());
    editor->set_tool(Tool::Text);
    click_at({300, 50});
    drawn.emplace_back("text", made());
    type("Hi there");
    press_key("escape");
    editor->set_tool(Tool::Line);
    drag_on({40, 150}, {200, 230});
    drawn.emplace_back("line", made());
    const std::vector<QPoint> pen_points = {{300, 150}, {420, 140}, {480, 260}, {360, 300}};
    editor->set_tool(Tool::Pen);
    click_at(pen_points[0]);
    // A smooth point: its anchor where the press was.
    press(view, Qt::LeftButton, pen_points[1]);
    hover(view, pen_points[1] + QPoint(30, 10));
    release(view, Qt::LeftButton, pen_points[1] + QPoint(30, 10));
    click_at(pen_points[2]);
    click_at(pen_points[3]);
    press_key("enter");
    drawn.emplace_back("pen", made());
    // Each marked for Chromium.
    const NodeId board = named("Board");
    editor->document.node_mut(board)->attributes.emplace_back("data-box", "board");
    for (const auto& [key, id] : drawn) editor->document.node_mut(id)->attributes.emplace_back("data-box", key);
    editor->changed();
    frame();
    const design_core::Rect b = editor->layout->get(board)->rect;
    // Points relative to the board's border box, as the canvas shows them at zoom 1.
    auto relative = [&](QPoint p) { return nlohmann::json::array({p.x() - b.x, p.y() - b.y}); };
    nlohmann::json points;
    points["line"] = {relative({40, 150}), relative({120, 190}), relative({200, 230})};
    for (QPoint p : pen_points) points["pen"].push_back(relative(p));
    QTemporaryDir dir;
    const std::string page = dir.filePath("board.html").toStdString();
    const std::string points_file = dir.filePath("points.json").toStdString();
    std::ofstream(points_file) << points.dump();
    std::ofstream(page) << exports::HtmlExport::of_layer(
                               exports::HtmlExportSource{editor->document, editor->images, editor->web_fonts,
                                                         editor->default_family},
                               board)
                               .build();
    QProcess node;
    node.start("node", {OLVIK_UI_ORACLES "/chromium_strokes.mjs", QString::fromStdString(page),
                        QString::fromStdString(points_file)});
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json out = nlohmann::json::parse(node.readAllStandardOutput().toStdString());
    for (const auto& [key, id] : drawn) {
        ASSERT_TRUE(out["boxes"].contains(key)) << key;
        const auto& c = out["boxes"][key];
        const design_core::Rect r = editor->layout->get(id)->rect;
        EXPECT_NEAR(float(c[0]), r.x - b.x, 0.5f) << key;
        EXPECT_NEAR(float(c[1]), r.y - b.y, 0.5f) << key;
        EXPECT_NEAR(float(c[2]), r.w, 0.5f) << key;
        EXPECT_NEAR(float(c[3]), r.h, 0.5f) << key;
    }
    for (const char* key : {"line", "pen"}) {
        ASSERT_TRUE(out["strokes"].contains(key)) << key;
        for (std::size_t i = 0; i < out["strokes"][key].size(); ++i)
            EXPECT_TRUE(out["strokes"][key][i].get<bool>()) << key << " point " << i;
    }
}

// ---- Pictures ----

TEST_F(CanvasVectorEditTest, PicturesOfACreationThePenAndAVectorEditInLightAndDark) {
    insert(kBoard, {40, 40});
    frame();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        // A rectangle being dragged out in the board.
        editor->select({});
        editor->set_tool(Tool::Rectangle);
        press(view, Qt::LeftButton, QPoint(80, 80));
        hover(view, QPoint(150, 120));
        hover(view, QPoint(200, 160));
        frame();
        shoot(&window(), "canvas-create-preview" + suffix);
        release(view, Qt::LeftButton, QPoint(200, 160));
        frame();
        // The pen: a corner, a smooth point, and the preview to the pointer.
        editor->set_tool(Tool::Pen);
        click_at({360, 260});
        press(view, Qt::LeftButton, QPoint(440, 180));
        hover(view, QPoint(470, 180));
        release(view, Qt::LeftButton, QPoint(490, 180));
        hover(view, QPoint(560, 280));
        frame();
        shoot(&window(), "canvas-pen-path" + suffix);
        click_at({560, 280});
        press_key("enter");
        frame();
        // The path just drawn opened for editing, its smooth point selected with its handles.
        edit(made());
        click_at({440, 180});
        frame();
        shoot(&window(), "canvas-vector-edit" + suffix);
        press_key("escape");
        // The next round starts from the board alone.
        while (undo_depth() > 0) editor->undo();
        frame();
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
