// Selecting layers on the canvas with the pointer, through real input to its window on the offscreen
// platform: clicks that pick a layer by the selection's level, Shift toggles, clicks on empty canvas, a
// press on an artboard's background, double-clicks a level deeper, the marquee, the click-or-drag
// threshold, and the outlines and handles the canvas draws over the selection.

#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/overlays.h"
#include "app/canvas/picking.h"
#include "app/kit/theme.h"
#include "app/palette/palette.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using canvas::CanvasView;
using design_core::NodeId;

// At zoom 1 with no pan, canvas points are the canvas widget's own points:
//   Board 40,40 300 × 200 ─ Group 60,60 120 × 100 ─ A 70,70 40 × 40, B 120,70 40 × 40
//                         └ C 200,60 60 × 60
//   Loose 400,40 80 × 80 (an empty top-level frame)
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"width: 300px; height: 200px; padding: 20px; display: flex; gap: 20px; "
    "align-items: flex-start; background-color: #ffffff\">"
    "<div data-name=\"Group\" style=\"width: 120px; height: 100px; padding: 10px; display: flex; gap: 10px; "
    "align-items: flex-start; box-sizing: border-box; background-color: #dde4f4\">"
    "<div data-name=\"A\" style=\"width: 40px; height: 40px; background-color: #3b6fd8\"></div>"
    "<div data-name=\"B\" style=\"width: 40px; height: 40px; background-color: #e0803a\"></div></div>"
    "<div data-name=\"C\" style=\"width: 60px; height: 60px; background-color: #50a060\"></div></div>";
constexpr const char* kLoose =
    "<div data-name=\"Loose\" style=\"width: 80px; height: 80px; background-color: #c0c0c8\"></div>";

class CanvasPointerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        editor->clock.set(clock->now());
        insert(kBoard, {40, 40});
        insert(kLoose, {400, 40});
        open();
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
        layout->addStretch();  // 40 pixels below the canvas to leave it for
        show();
        editor->camera = Camera{0, 0, 1};
        editor->notify();
        frame();
    }
    void insert(const char* html, design_core::Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        ASSERT_TRUE(parsed.ok());
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), at);
        ASSERT_TRUE(placed.ok());
        editor->changed();
    }
    void frame() {
        settle();
        editor->clock.advance(async::Clock::frame);
        clock->advance(async::Clock::frame);
        settle();
    }

    NodeId named(const std::string& name) const {
        for (NodeId root : editor->document.roots()) {
            for (NodeId id : editor->document.descendants(root)) {
                const design_core::Node* node = editor->document.get(id);
                if (node->name == name) return id;
            }
        }
        ADD_FAILURE() << "no layer " << name;
        return NodeId{};
    }
    std::vector<NodeId> named(std::initializer_list<const char*> names) const {
        std::vector<NodeId> ids;
        for (const char* n : names) ids.push_back(named(std::string(n)));
        return ids;
    }
    void press_at(QPoint at) { press(view, Qt::LeftButton, at); }
    void release_at(QPoint at) { release(view, Qt::LeftButton, at); }

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    CanvasView* view = nullptr;
};

TEST_F(CanvasPointerTest, AClickSelectsByTheLevelOfTheSelection) {
    struct Case {
        const char* what;
        QPoint at;
        Qt::KeyboardModifiers keys;
        std::vector<const char*> selected;
    };
    const Case cases[] = {
        {"inside an artboard, its child that holds the hit", {90, 90}, {}, {"Group"}},
        {"on a selected frame: its child, at the release", {90, 90}, {}, {"A"}},
        {"a sibling of the selection", {140, 90}, {}, {"B"}},
        {"Shift appends", {90, 90}, Qt::ShiftModifier, {"B", "A"}},
        {"Shift on a selected node removes it", {90, 90}, Qt::ShiftModifier, {"B"}},
        {"an empty top-level frame is picked itself", {440, 80}, {}, {"Loose"}},
        {"Shift on empty canvas keeps", {560, 320}, Qt::ShiftModifier, {"Loose"}},
        {"empty canvas clears", {560, 320}, {}, {}},
        {"an artboard's background, released there, selects it", {300, 200}, {}, {"Board"}},
        {"a selected artboard with children is passed over", {230, 90}, {}, {"C"}},
        {"Control picks the deepest", {90, 90}, Qt::ControlModifier, {"A"}},
        {"Control on the deepest's parent area", {65, 150}, Qt::ControlModifier, {"Group"}},
    };
    editor->select({});
    for (const Case& c : cases) {
        click(view, 1, Qt::LeftButton, c.keys, c.at);
        std::vector<NodeId> expected;
        for (const char* n : c.selected) expected.push_back(named(std::string(n)));
        EXPECT_EQ(editor->selection, expected) << c.what;
        EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture())) << c.what;
    }
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(CanvasPointerTest, AClickOnAMultiSelectionReducesItAtTheReleaseUnlessDragged) {
    editor->select(named({"A", "B"}));
    // 2 pixels is still a click: the selection becomes the pressed node alone.
    press_at({90, 90});
    EXPECT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
    hover(view, QPoint(92, 92));
    release_at({92, 92});
    EXPECT_EQ(editor->selection, named({"A"}));
    // 3 pixels along one axis is a drag: the whole selection stays.
    editor->select(named({"A", "B"}));
    press_at({90, 90});
    hover(view, QPoint(93, 90));
    ASSERT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
    EXPECT_TRUE(std::get<canvas::Move>(view->gesture()).dragging);
    EXPECT_EQ(std::get<canvas::Move>(view->gesture()).items.size(), 2u);
    release_at({93, 90});
    EXPECT_EQ(editor->selection, named({"A", "B"}));
}

TEST_F(CanvasPointerTest, ADoubleClickSelectsOneLevelDeeper) {
    click(view, 2, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(editor->selection, named({"A"}));
    // On the selected node itself there is nothing deeper: it stays.
    click(view, 2, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(editor->selection, named({"A"}));
    // From the artboard down, one level a double-click.
    editor->select(named({"Board"}));
    click(view, 1, Qt::LeftButton, {}, QPoint(300, 200));  // the background: the artboard again
    EXPECT_EQ(editor->selection, named({"Board"}));
}

TEST_F(CanvasPointerTest, AMarqueeSelectsTopLevelLayersOrTheArtboardsChildren) {
    // From empty canvas: the top-level layers it touches, never what lies inside them.
    drag(view, view, Qt::LeftButton, QPoint(10, 10), QPoint(420, 60));
    EXPECT_EQ(editor->selection, named({"Board", "Loose"}));
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    // Locked and hidden layers never qualify.
    editor->document.node_mut(named("Loose"))->locked = true;
    editor->changed();
    frame();
    drag(view, view, Qt::LeftButton, QPoint(10, 10), QPoint(420, 60));
    EXPECT_EQ(editor->selection, named({"Board"}));
    // From an artboard's background: its direct children the rectangle meets.
    editor->select({});
    drag(view, view, Qt::LeftButton, QPoint(300, 200), QPoint(250, 100));
    EXPECT_EQ(editor->selection, named({"C"}));
    // A press on empty canvas clears at once; the first move already selects.
    press_at({560, 320});
    EXPECT_TRUE(editor->selection.empty());
    ASSERT_TRUE(std::holds_alternative<canvas::Marquee>(view->gesture()));
    hover(view, QPoint(470, 110));
    EXPECT_TRUE(editor->selection.empty());  // Loose is locked
    hover(view, QPoint(330, 230));
    EXPECT_EQ(editor->selection, named({"Board"}));
    release_at({330, 230});
    // With Shift the selection stays and the marquee's hits come after it.
    editor->document.node_mut(named("Loose"))->locked = false;
    editor->select(named({"C"}));
    press(view, Qt::LeftButton, QPoint(560, 20), Qt::ShiftModifier);
    EXPECT_EQ(editor->selection, named({"C"}));
    hover(view, QPoint(300, 60));
    EXPECT_EQ(editor->selection, named({"C", "Board", "Loose"}));
    release_at({300, 60});
    // Shift on an artboard's background: its children after the selection; released at once, the artboard.
    editor->select(named({"Loose"}));
    press(view, Qt::LeftButton, QPoint(300, 200), Qt::ShiftModifier);
    hover(view, QPoint(250, 100));
    EXPECT_EQ(editor->selection, named({"Loose", "C"}));
    release_at({250, 100});
    click(view, 1, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 200));
    EXPECT_EQ(editor->selection, named({"Board"}));
}

TEST_F(CanvasPointerTest, TheRightButtonKeepsTheSelectionItPressesInside) {
    struct Case {
        const char* what;
        std::vector<const char*> before;
        QPoint at;
        std::vector<const char*> after;
    };
    const Case cases[] = {
        {"on a selected node", {"A", "B"}, {90, 90}, {"A", "B"}},
        {"inside a selected ancestor", {"Group"}, {140, 90}, {"Group"}},
        {"outside the selection: the click's pick", {"A", "B"}, {230, 90}, {"C"}},
        {"a sibling level of the selection", {"C"}, {65, 65}, {"Group"}},
        {"empty canvas clears", {"A"}, {560, 320}, {}},
    };
    for (const Case& c : cases) {
        std::vector<NodeId> before;
        for (const char* n : c.before) before.push_back(named(std::string(n)));
        editor->select(before);
        click(view, 1, Qt::RightButton, {}, c.at);
        // The press opened the context menu; it is closed before the next case.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr) << c.what;
        if (menu) menu->close();
        settle();
        std::vector<NodeId> expected;
        for (const char* n : c.after) expected.push_back(named(std::string(n)));
        EXPECT_EQ(editor->selection, expected) << c.what;
        EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture())) << c.what;
    }
}

TEST_F(CanvasPointerTest, TheHoverFollowsWhatAClickWouldSelectAndLeavesWithThePointer) {
    hover(view, QPoint(90, 90));
    EXPECT_EQ(view->hover(), named("Group"));
    EXPECT_EQ(editor->hovered, named("Group"));
    frame();
    const std::vector<canvas::OverlayQuad> outlined = canvas::overlay_quads(*view);
    ASSERT_EQ(outlined.size(), 1u);
    EXPECT_EQ(outlined[0].rect, (design_core::Rect{60, 60, 120, 100}));
    // Over the artboard's own background nothing would be selected.
    hover(view, QPoint(300, 200));
    EXPECT_EQ(editor->hovered, std::nullopt);
    // A selected node is not outlined twice; over its handle there is no hover.
    editor->select(named({"C"}));
    hover(view, QPoint(240, 100));
    EXPECT_EQ(editor->hovered, named("C"));
    EXPECT_EQ(canvas::overlay_quads(*view).size(), 1u + 8u);
    hover(view, QPoint(261, 121));  // the bottom-right handle
    EXPECT_EQ(editor->hovered, std::nullopt);
    hover(view, QPoint(440, 80));
    EXPECT_EQ(editor->hovered, named("Loose"));
    hover(&window(), QPoint(440, 390));  // below the canvas
    EXPECT_EQ(view->hover(), std::nullopt);
    EXPECT_EQ(editor->hovered, std::nullopt);
}

TEST_F(CanvasPointerTest, HandlesAreFoundAtTheirPointsInOrder) {
    using canvas::SizeHandle;
    using design_core::Point;
    editor->select(named({"A"}));  // 70,70 40 × 40
    struct Case {
        const char* what;
        float zoom;
        Point at;
        std::optional<SizeHandle> handle;
    };
    const Case cases[] = {
        {"top-left", 1, {70, 70}, SizeHandle::TopLeft},
        {"8 pixels off is near", 1, {78, 62}, SizeHandle::TopLeft},
        {"9 pixels off is not", 1, {79, 70}, std::nullopt},
        {"top", 1, {90, 70}, SizeHandle::Top},
        {"left", 1, {70, 90}, SizeHandle::Left},
        {"bottom-right", 1, {110, 110}, SizeHandle::BottomRight},
        {"overlapping zones: top-left beats top", 0.6f, {49, 42}, SizeHandle::TopLeft},
        {"23 pixels: no top-left", 23.f / 40, {70 * 23.f / 40, 70 * 23.f / 40}, std::nullopt},
        {"23 pixels: bottom", 23.f / 40, {90 * 23.f / 40, 110 * 23.f / 40}, SizeHandle::Bottom},
        {"24 pixels: top-left", 24.f / 40, {70 * 24.f / 40, 70 * 24.f / 40}, SizeHandle::TopLeft},
    };
    for (const Case& c : cases) {
        editor->camera = Camera{0, 0, c.zoom};
        EXPECT_EQ(canvas::handle_at(*editor, c.at), c.handle) << c.what;
    }
    editor->camera = Camera{0, 0, 1};
    editor->tool = Tool::Hand;
    EXPECT_EQ(canvas::handle_at(*editor, {70, 70}), std::nullopt) << "another tool";
    editor->tool = Tool::Move;
    editor->document.node_mut(named("Group"))->locked = true;
    EXPECT_EQ(canvas::handle_at(*editor, {70, 70}), std::nullopt) << "inside a locked frame";
}

TEST_F(CanvasPointerTest, ArtboardLabelsAreHitInTheirBandAboveTheBox) {
    using design_core::Point;
    // A narrow artboard, an unnamed empty frame, a text at the top level.
    insert(
        "<div data-name=\"Narrow\" style=\"width: 20px; height: 20px\"><div style=\"width: 4px; height: "
        "4px\"></div></div>",
        {520, 200});
    insert("<div style=\"width: 30px; height: 30px; background-color: #eee\"></div>", {580, 200});
    insert("<p style=\"font-family: DejaVu Sans; font-size: 14px; margin: 0\">Note</p>", {520, 300});
    insert(
        "<div data-name=\"Card\" style=\"width: 60px; height: 16px\"><p data-name=\"Hi\" style=\"margin: 0; "
        "font-family: DejaVu Sans; font-size: 12px\">Hi</p></div>",
        {560, 300});
    editor->notify();
    frame();
    struct Case {
        const char* what;
        Point at;
        std::optional<const char*> label;
    };
    const Case cases[] = {
        {"19 pixels above the top edge", {100, 40 - 19}, "Board"},
        {"20 pixels above, the band's top edge", {100, 40 - 20}, "Board"},
        {"21 pixels above", {100, 40 - 21}, std::nullopt},
        {"1 pixel above", {100, 40 - 1}, std::nullopt},
        {"a named empty frame", {420, 30}, "Loose"},
        {"a narrow artboard's label is 40 wide", {520 + 39, 190}, "Narrow"},
        {"and no wider", {520 + 41, 190}, std::nullopt},
        {"an unnamed empty frame has none", {590, 190}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<NodeId> expected =
            c.label ? std::optional(named(std::string(*c.label))) : std::nullopt;
        EXPECT_EQ(canvas::label_hit(*editor, c.at), expected) << c.what;
    }
    editor->document.node_mut(named("Board"))->hidden = true;
    editor->document.node_mut(named("Loose"))->locked = true;
    EXPECT_EQ(canvas::label_hit(*editor, {100, 30}), std::nullopt) << "hidden";
    EXPECT_EQ(canvas::label_hit(*editor, {420, 30}), std::nullopt) << "locked";
    editor->document.node_mut(named("Board"))->hidden = false;
    editor->document.node_mut(named("Loose"))->locked = false;

    // A click on the label selects the artboard, and the hover names it there.
    click(view, 1, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(editor->selection, named({"Board"}));
    hover(view, QPoint(420, 30));
    EXPECT_EQ(editor->hovered, named("Loose"));

    // The container a new shape would go into.
    EXPECT_EQ(canvas::frame_at(*editor, {565, 305}), named("Card")) << "a text inside a frame";
    EXPECT_EQ(canvas::frame_at(*editor, {90, 90}), named("A")) << "an empty frame is a container";
    EXPECT_EQ(canvas::frame_at(*editor, {65, 65}), named("Group"));
    EXPECT_EQ(canvas::frame_at(*editor, {300, 200}), named("Board"));
    EXPECT_EQ(canvas::frame_at(*editor, {530, 305}), std::nullopt) << "a top-level text";
    EXPECT_EQ(canvas::frame_at(*editor, {560, 320}), std::nullopt) << "empty canvas";
}

TEST_F(CanvasPointerTest, APressOnAHandleStartsAResizeOfTheSelection) {
    editor->document.node_mut(named("Loose"))->style.set("left", "12px");
    editor->document.node_mut(named("Loose"))->style.set("top", "10%");
    editor->changed();
    frame();
    editor->select(named({"Loose"}));  // 400,40 80 × 80
    press_at({480, 120});
    ASSERT_TRUE(std::holds_alternative<canvas::Resize>(view->gesture()));
    const canvas::Resize resize = std::get<canvas::Resize>(view->gesture());
    EXPECT_EQ(resize.handle, canvas::SizeHandle::BottomRight);
    EXPECT_FALSE(resize.dragging);
    ASSERT_EQ(resize.items.size(), 1u);
    EXPECT_EQ(resize.bounds, resize.items[0].second);
    ASSERT_EQ(resize.offsets.size(), 1u);
    EXPECT_EQ(resize.offsets[0].first, 12.f);
    EXPECT_EQ(resize.offsets[0].second, std::nullopt) << "a percentage is no pixel offset";
    hover(view, QPoint(482, 122));
    EXPECT_FALSE(std::get<canvas::Resize>(view->gesture()).dragging);
    hover(view, QPoint(483, 120));
    EXPECT_TRUE(std::get<canvas::Resize>(view->gesture()).dragging);
    release_at({483, 120});
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    EXPECT_EQ(editor->selection, named({"Loose"}));
}

// The quads the overlay draws, as (x, y, w, h, border) in window units.
std::vector<std::array<float, 5>> quads(const CanvasView& view) {
    std::vector<std::array<float, 5>> out;
    for (const canvas::OverlayQuad& q : canvas::overlay_quads(view))
        out.push_back({q.rect.x, q.rect.y, q.rect.w, q.rect.h, q.border});
    return out;
}

TEST_F(CanvasPointerTest, TheSelectionIsOutlinedWithItsBoundsAndHandles) {
    using Q = std::array<float, 5>;
    editor->select(named({"A", "B"}));
    frame();
    const std::vector<Q> two = quads(*view);
    ASSERT_EQ(two.size(), 2u + 1u + 8u);
    EXPECT_EQ(two[0], (Q{70, 70, 40, 40, 1}));
    EXPECT_EQ(two[1], (Q{120, 70, 40, 40, 1}));
    EXPECT_EQ(two[2], (Q{70, 70, 90, 40, 1}));       // the union
    EXPECT_EQ(two[3], (Q{66.5f, 66.5f, 7, 7, 1}));   // top-left first
    EXPECT_EQ(two[10], (Q{66.5f, 86.5f, 7, 7, 1}));  // left-middle last
    // 23 pixels on screen: three handles; 24: eight.
    editor->select(named({"A"}));
    editor->camera = Camera{0, 0, 23.f / 40};
    EXPECT_EQ(quads(*view).size(), 1u + 3u);
    editor->camera = Camera{0, 0, 24.f / 40};
    EXPECT_EQ(quads(*view).size(), 1u + 8u);
    // With the Hand tool: the outline, no handles.
    editor->tool = Tool::Hand;
    EXPECT_EQ(quads(*view).size(), 1u);
    editor->tool = Tool::Move;
    editor->select({});
    EXPECT_TRUE(quads(*view).empty());
}

TEST_F(CanvasPointerTest, PicturesOfASelectionAndAMarqueeInLightAndDark) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        editor->select({});
        click(view, 1, Qt::LeftButton, {}, QPoint(90, 90));
        click(view, 1, Qt::LeftButton, {}, QPoint(90, 90));
        click(view, 1, Qt::LeftButton, Qt::ShiftModifier, QPoint(230, 90));
        ASSERT_EQ(editor->selection, named({"A", "C"}));
        frame();
        shoot(&window(), "canvas-two-selected" + suffix);
        press_at({560, 320});
        hover(view, QPoint(380, 180));
        frame();
        shoot(&window(), "canvas-marquee" + suffix);
        release_at({380, 180});
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
