// Resizing the selection by its handles, through real input to the canvas's window on the offscreen
// platform: the rectangle each handle gives, with Shift keeping the aspect, several layers scaled into
// it, edges snapping onto siblings with guides on the rectangle's lines, the threshold, layers removed
// under the drag, vector paths drawn at their new size at the release, and one undo step per resize.

#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/resize.h"
#include "design-core/ops/insert.h"
#include "design-core/vector/vector_node.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using canvas::CanvasView;
using canvas::Guide;
using design_core::NodeId;
using design_core::Point;

// The camera is panned by (50, 50): a canvas point p is at p + (50, 50) on the canvas widget.
constexpr int kPan = 50;

class CanvasResizeTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        editor->clock.set(clock->now());
    }
    void TearDown() override {
        view = nullptr;
        UiTest::TearDown();
        editor.reset();
        async::install_clock(nullptr);
    }
    void open() {
        QWidget& w = window(QSize(640, 400));
        auto* layout = new QVBoxLayout(&w);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new CanvasView(editor, &w);
        view->setFixedSize(640, 360);
        layout->addWidget(view);
        layout->addStretch();
        show();
        editor->camera = Camera{kPan, kPan, 1};
        editor->notify();
        frame();
    }
    NodeId insert(const char* html, Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), at);
        EXPECT_TRUE(placed.ok());
        editor->changed();
        return placed.ok() && !placed.value().empty() ? placed.value().front() : NodeId{};
    }
    void frame() {
        settle();
        editor->clock.advance(async::Clock::frame);
        clock->advance(async::Clock::frame);
        settle();
    }
    NodeId named(const std::string& name) const {
        for (NodeId root : editor->document.roots())
            for (NodeId id : editor->document.descendants(root))
                if (editor->document.get(id)->name == name) return id;
        ADD_FAILURE() << "no layer " << name;
        return NodeId{};
    }
    std::string css(const std::string& name, const char* property) const {
        return editor->document.get(named(name))->style.get(property).value_or("unset");
    }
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

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    CanvasView* view = nullptr;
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
        release(view, Qt::LeftButton, on_screen({120, 80}) + QPoint(c.by, 0));
        frame();
        EXPECT_TRUE(view->guides().empty()) << c.what;
        EXPECT_EQ(css("S1", "width"), c.width) << c.what;
        EXPECT_EQ(css("S1", "height"), c.height) << c.what;
        EXPECT_EQ(css("S1", "left"), "20px") << c.what;
        ASSERT_TRUE(editor->undo()) << c.what;
    }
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

}  // namespace
}  // namespace olvik::ui_test
