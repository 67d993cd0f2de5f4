// The workspace around the canvas in a 1440×860 window root, read by element id: the panel group and its
// dividers dragged with the mouse, the floating tool bar and toggles, the hidden panels that do not
// rebuild, the tools, the zoom label, and pictures in both appearances.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/panels/layers_panel.h"
#include "app/panels/theme_panel.h"
#include "app/workspace/layout.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using design_core::NodeId;
using workspace::Workspace;

// Opens a whole workspace in a 1440×860 window root and measures it while panels are hidden,
// dividers dragged and tools chosen. The fixture holds the editor, the window and the workspace
// built on both; open() puts the last two together and SetUp calls it once. Tests act through
// clicks, drags, keys or the editor, call settle() where the result arrives later, then read
// geometry by element id. Widths are checked as sums, since the two panels and the canvas area
// must always fill the window exactly. The last test runs the same steps in a separate script
// process.
class WorkspaceLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        open({1440, 860});
    }
    void TearDown() override {
        // The workspace goes with the window that holds it. The clock is taken out only after this
        // has settled, so nothing in the window outlives the fake clock.
        delete window_;
        window_ = nullptr;
        settle();
        async::install_clock(nullptr);
        palette::apply(kit::Mode::Light);
    }

    // Overwrites both pointers without deleting what they held, so a test that wants another size
    // deletes the window first and then calls this again.
    void open(QSize size) {
        window_ = new kit::WindowRoot;
        workspace_ = new Workspace(editor_, window_);
        window_->set_content(workspace_);
        window_->resize(size);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        settle();
        // The workspace must fill the root completely, or none of the width sums in the tests
        // would hold. A failure here returns from open() only.
        ASSERT_EQ(workspace_->size(), size);
    }
    void advance(std::chrono::milliseconds by) {
        clock_->advance(by);
        settle();
    }
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    // These search the workspace's object tree, so they find a hidden panel as well and a test can
    // ask isVisible() of it. The search is made on each call because a test may replace the
    // window.
    QWidget* area() { return workspace_->findChild<QWidget*>("canvas-area"); }
    QSplitter* group() { return workspace_->findChild<QSplitter*>("workspace"); }
    QWidget* left() { return workspace_->findChild<QWidget*>("left-panel"); }
    QWidget* inspector() { return workspace_->findChild<QWidget*>("inspector"); }
    QLabel* zoom_label() { return workspace_->findChild<QLabel*>("zoom-label"); }
    // Where a child of the canvas area is, in the area's coordinates.
    QPoint at_in_area(std::string_view id) {
        QWidget* widget = find(id);
        // A missing widget gives -1, -1, which matches none of the expected positions, so the
        // comparison fails as well as find().
        return widget != nullptr ? widget->mapTo(area(), QPoint(0, 0)) : QPoint(-1, -1);
    }
    // The ids of the canvas area's visible children, in stacking order (the canvas first).
    std::vector<std::string> visible_overlays() {
        std::vector<std::string> ids;
        for (QObject* child : area()->children()) {
            // The cast gives null for children that are not widgets, such as a layout. Widgets
            // without an id are left out too, so the lists hold named parts only.
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && widget->isVisible() && !widget->objectName().isEmpty())
                ids.push_back(widget->objectName().toStdString());
        }
        return ids;
    }
    // Drags divider `index` (1: left panel | canvas, 2: canvas | inspector) by `dx` with the mouse.
    void drag_divider(int index, int dx) {
        // QSplitter's handle 0 is always hidden, so the first divider that can be dragged has
        // index 1.
        QSplitterHandle* handle = group()->handle(index);
        ASSERT_NE(handle, nullptr);
        const QPoint grip = handle->rect().center();
        // The handle travels with the drag, so positions taken from it would shift under the
        // mouse. The moves are given in the coordinates of the group, which stays put. For dx = 60
        // they land 15, 30, 45 and 60 px from the start.
        const QPoint start = handle->mapTo(group(), grip);
        press(handle, Qt::LeftButton, grip);
        // Moved in steps, as a hand does, then released where it ends.
        for (int step = 1; step <= 4; ++step) hover(group(), start + QPoint(dx * step / 4, 0));
        release(group(), Qt::LeftButton, start + QPoint(dx, 0));
        settle();
    }
    // Adds an artboard with its own checkpoint and tells the editor of the change. It does not
    // settle, so a caller can make several edits before the panels get to see them.
    NodeId structure_edit(std::string name = "Box") {
        Editor::Update update(*editor_);
        editor_->document.checkpoint();
        auto made = design_core::ops::create_artboard(editor_->document, std::move(name), 100, 100,
                                                      design_core::Point{0, 0}, "");
        editor_->changed();
        return made.first;
    }

    std::shared_ptr<async::FakeClock> clock_;
    EditorHandle editor_;
    kit::WindowRoot* window_ = nullptr;
    Workspace* workspace_ = nullptr;
};

// ---- The panels and the floating toggles ----

TEST_F(WorkspaceLayout, BothPanelsThenEachHiddenThenBoth) {
    EXPECT_EQ(left()->width(), 248);
    EXPECT_EQ(inspector()->width(), 272);
    // 1440 - 248 - 272 = 920: the dividers take no width of their own.
    EXPECT_EQ(area()->width(), 1440 - 248 - 272);
    EXPECT_EQ(at_in_area("toolbar"), QPoint(8, 3));
    EXPECT_EQ(visible_overlays(), (std::vector<std::string>{"design-canvas", "toolbar"}));
    EXPECT_EQ(find("left-header")->height(), 36);
    EXPECT_EQ(find("toggle-layers")->toolTip(), "Hide Layers (Ctrl+Alt+1)");

    // Toggle Layers: the tool bar moves down under the floating toggle.
    click(find("toggle-layers"));
    EXPECT_FALSE(left()->isVisible());
    // The bar drops from 3 to 48 to clear the floating toggle, which starts at 8.
    EXPECT_EQ(at_in_area("toolbar"), QPoint(8, 48));
    EXPECT_EQ(at_in_area("float-layers"), QPoint(8, 8));
    EXPECT_EQ(find("toggle-layers")->toolTip(), "Show Layers (Ctrl+Alt+1)");
    // The same id now leads to a button inside the floating box, so one id works whether the panel
    // is shown or hidden.
    EXPECT_EQ(find("toggle-layers")->parentWidget()->objectName(), "float-layers");
    EXPECT_EQ(area()->width(), 1440 - 272);

    // The inspector hidden as well: a toggle 4 px from the top right.
    click(find("hide-inspector"));
    EXPECT_FALSE(inspector()->isVisible());
    QWidget* box = find("float-inspector");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry().top(), 4);
    // QRect's right() is the last pixel inside, one less than the edge, hence the extra 1.
    EXPECT_EQ(area()->width() - box->geometry().right() - 1, 4);
    EXPECT_EQ(find("toggle-inspector")->toolTip(), "Show Inspector (Ctrl+Alt+2)");
    EXPECT_EQ(area()->width(), 1440);
    EXPECT_EQ(visible_overlays(),
              (std::vector<std::string>{"design-canvas", "toolbar", "float-layers", "float-inspector"}));

    // Only the inspector hidden: the workspace draws no left toggle of its own over the canvas.
    click(find("toggle-layers"));
    EXPECT_TRUE(left()->isVisible());
    EXPECT_EQ(at_in_area("toolbar"), QPoint(8, 3));
    EXPECT_EQ(visible_overlays(), (std::vector<std::string>{"design-canvas", "toolbar", "float-inspector"}));
    click(find("toggle-inspector"));
    EXPECT_TRUE(inspector()->isVisible());
    EXPECT_EQ(visible_overlays(), (std::vector<std::string>{"design-canvas", "toolbar"}));
    // Hiding and showing must not use up or hand round any width: both panels are back at the size
    // they began with.
    EXPECT_EQ(left()->width(), 248);
    EXPECT_EQ(inspector()->width(), 272);
}

// One key hides both panels and the same key brings them back. What the user had set, the open tab
// and both dragged widths, has to survive in between.
TEST_F(WorkspaceLayout, AHiddenLeftPanelComesBackWithItsTabAndWidth) {
    drag_divider(1, 60);
    ASSERT_EQ(left()->width(), 308);
    // The inspector lies right of its divider, so a drag to the left widens it: 272 + 40 = 312.
    drag_divider(2, -40);
    ASSERT_EQ(inspector()->width(), 312);
    click(find("left-tab-Assets"));
    ASSERT_TRUE(key("secondary-\\").ok());
    EXPECT_FALSE(left()->isVisible());
    EXPECT_FALSE(inspector()->isVisible());
    EXPECT_EQ(area()->width(), 1440);
    ASSERT_TRUE(key("secondary-\\").ok());
    EXPECT_EQ(workspace_->left_tab(), workspace::LeftTab::Assets);
    EXPECT_TRUE(find("assets-panel")->isVisible());
    EXPECT_EQ(left()->width(), 308);
    EXPECT_EQ(inspector()->width(), 312);
    // 1440 - 308 - 312 = 820, so the canvas gives way to the dragged widths and not to the
    // defaults.
    EXPECT_EQ(area()->width(), 1440 - 308 - 312);
}

// The cases run one after another in the same window, so each starts from the widths the last one
// left. From 248, +400 would give 648 and stops at 420; from there -400 would give 20 and stops at
// 200.
TEST_F(WorkspaceLayout, DividersStopAtTheirBounds) {
    struct Case {
        int divider;
        int dx;
        int left, inspector;
    };
    const Case cases[] = {
        {1, 400, 420, 272},   // the left panel at most 420
        {1, -400, 200, 272},  // and at least 200
        {2, -400, 248, 440},  // the inspector at most 440 (left back at 248 first)
        {2, 400, 248, 248},   // and at least 248
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "divider " << c.divider << " by " << c.dx);
        if (c.divider == 2) {
            // Puts the left panel back before the inspector's cases. After the second case it
            // stands at 200, so this drags by +48; in the last case it is at 248 already and the
            // drag is 0.
            drag_divider(1, 248 - left()->width());
            ASSERT_EQ(left()->width(), 248);
        }
        drag_divider(c.divider, c.dx);
        EXPECT_EQ(left()->width(), c.left);
        EXPECT_EQ(inspector()->width(), c.inspector);
        // What one panel gains the canvas loses, so the total never changes, even when a drag is
        // stopped at a bound.
        EXPECT_EQ(left()->width() + area()->width() + inspector()->width(), 1440);
    }
}

// In a window of 800 the bounds cannot all be used at once: 420 + 440 + 100 = 960. The canvas's
// minimum must win, so the panels are checked against ranges instead of exact widths.
TEST_F(WorkspaceLayout, At800PxTheCanvasNeverGoesUnder100) {
    // SetUp has already opened the wide window, so it is removed and settled before the narrow one
    // takes its place.
    delete window_;
    window_ = nullptr;
    settle();
    open({800, 860});
    EXPECT_EQ(left()->width() + area()->width() + inspector()->width(), 800);
    drag_divider(1, 400);
    EXPECT_GE(area()->width(), 100);
    drag_divider(2, -400);
    EXPECT_GE(area()->width(), 100);
    EXPECT_LE(left()->width(), 420);
    EXPECT_GE(inspector()->width(), 248);
    EXPECT_LE(inspector()->width(), 440);
    EXPECT_EQ(left()->width() + area()->width() + inspector()->width(), 800);
    // Pushes from the left again, now that the inspector has been widened, since the order of the
    // drags could matter to which side yields.
    drag_divider(1, 400);
    EXPECT_GE(area()->width(), 100);
    EXPECT_EQ(left()->width() + area()->width() + inspector()->width(), 800);
}

// ---- Hidden panels do not rebuild ----

TEST_F(WorkspaceLayout, TheLayersPanelRebuildsOnlyWhenItShowsAndItsKeyMoved) {
    // builds() counts rebuilds, so differences from a first reading show exactly when the panel
    // did work.
    layers::LayersPanel* layers = workspace_->layers();
    click(find("left-tab-Theme"));
    const std::uint64_t builds = layers->builds();
    for (int i = 0; i < 10; ++i) structure_edit("Box " + std::to_string(i));
    settle();
    EXPECT_EQ(layers->builds(), builds) << "ten structure edits with Theme open";
    click(find("left-tab-Layers"));
    // Ten edits made while hidden cost one rebuild, done within the click itself: there is no
    // settle() before this line.
    EXPECT_EQ(layers->builds(), builds + 1) << "the switch to Layers";
    EXPECT_EQ(layers->rows().size(), 10u);
    // Back and forth with nothing moved.
    click(find("left-tab-Theme"));
    click(find("left-tab-Layers"));
    EXPECT_EQ(layers->builds(), builds + 1);
    // The open tab clicked again: it stays open, nothing is rebuilt.
    click(find("left-tab-Layers"));
    EXPECT_EQ(layers->builds(), builds + 1);
    EXPECT_EQ(workspace_->left_tab(), workspace::LeftTab::Layers);
    EXPECT_TRUE(find("layers-panel")->isVisible());
    // The left panel hidden: edits wait for it too.
    ASSERT_TRUE(key("secondary-alt-1").ok());
    structure_edit();
    settle();
    // Hiding the whole left panel has to count as hidden just like another tab in front. The edit
    // costs its one build only when the panel is shown again.
    EXPECT_EQ(layers->builds(), builds + 1);
    ASSERT_TRUE(key("secondary-alt-1").ok());
    EXPECT_EQ(layers->builds(), builds + 2);
}

// A hidden layers panel cannot scroll to or unfold the selection, so it keeps a flag and does the
// work when it is next shown. The selected node is nested two levels down, so its row is not there
// until the reveal.
TEST_F(WorkspaceLayout, ASelectionChangeWhileHiddenIsRevealedAtTheFirstVisibleSync) {
    layers::LayersPanel* layers = workspace_->layers();
    click(find("left-tab-Theme"));
    NodeId deep;
    {
        Editor::Update update(*editor_);
        editor_->document.checkpoint();
        auto made = design_core::ops::insert_html(
            editor_->document, std::nullopt, design_core::ops::InsertMode::Append,
            "<div><section><p>deep</p></section></div>", design_core::Point{0, 0});
        ASSERT_TRUE(made.ok());
        // Walks down from the inserted div to its section and then to the paragraph, the first
        // child each time.
        const NodeId section = editor_->document.children(made.value().front()).front();
        deep = editor_->document.children(section).front();
        editor_->changed();
    }
    settle();
    editor_->select({deep});
    settle();
    EXPECT_TRUE(layers->reveal_pending);
    // Looks for the row itself and not for the flag, so the test also proves that the reveal had
    // an effect.
    const auto shows = [&] {
        return std::any_of(layers->rows().begin(), layers->rows().end(),
                           [&](const auto& row) { return row.id == deep; });
    };
    EXPECT_FALSE(shows());
    click(find("left-tab-Layers"));
    EXPECT_FALSE(layers->reveal_pending);
    EXPECT_TRUE(shows());
}

// sync() must be repeatable: called on a settled workspace it may neither move, show, hide or
// relabel a widget nor create one.
TEST_F(WorkspaceLayout, SyncTwiceChangesNothingAndMakesNoWidget) {
    const auto snapshot = [&] {
        // Holds id, place, visibility and tooltip of every widget in tree order, so an extra or
        // reordered widget shows up as well.
        std::vector<std::tuple<std::string, QRect, bool, QString>> all;
        for (QWidget* widget : workspace_->findChildren<QWidget*>())
            all.emplace_back(widget->objectName().toStdString(), widget->geometry(), widget->isVisible(),
                             widget->toolTip());
        return all;
    };
    const std::size_t widgets = workspace_->findChildren<QWidget*>().size();
    // Starting with both panels shown, the keys lead through left hidden, both hidden, both shown,
    // both hidden and both shown, and each state is synced once more.
    for (const char* keys :
         {"secondary-alt-1", "secondary-alt-2", "secondary-\\", "secondary-\\", "secondary-\\"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(key(keys).ok());
        const auto before = snapshot();
        workspace_->sync();
        settle();
        EXPECT_EQ(snapshot(), before);
    }
    click(find("left-tab-Theme"));
    workspace_->zoom_in();
    settle();
    // Long enough for the zoom label raised by zoom_in() to go again, so its coming and going is
    // part of the widget count.
    advance(1s);
    // Outsets of the floating surfaces are made once, when each first shows.
    EXPECT_LE(workspace_->findChildren<QWidget*>().size(), widgets + 4);
    // By now each floating surface has been shown once, so further toggling must leave the count
    // exactly the same.
    const std::size_t now = workspace_->findChildren<QWidget*>().size();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(key("secondary-\\").ok());
    EXPECT_EQ(workspace_->findChildren<QWidget*>().size(), now);
}

// ---- The tool bar ----

TEST_F(WorkspaceLayout, TheToolBarListsTheToolsInOrderAndSelectsTheActiveOne) {
    QWidget* bar = find("toolbar");
    ASSERT_NE(bar, nullptr);
    const QList<QToolButton*> found = bar->findChildren<QToolButton*>();
    std::vector<QToolButton*> buttons(found.begin(), found.end());
    // findChildren gives tree order, which need not be the order on screen, so the buttons are
    // sorted from top to bottom before the names are compared.
    std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    std::vector<std::string> ids, tips;
    for (QToolButton* button : buttons) {
        ids.push_back(button->objectName().toStdString());
        tips.push_back(button->toolTip().toStdString());
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"tool-Move", "tool-Frame", "tool-Rectangle", "tool-Ellipse",
                                        "tool-Line", "tool-Pen", "tool-Text", "tool-Hand", "tool-shaders"}));
    // The shaders entry has no key, so its tooltip ends without brackets.
    EXPECT_EQ(tips, (std::vector<std::string>{"Move (V)", "Frame (F)", "Rectangle (R)", "Ellipse (O)",
                                              "Line (L)", "Pen (P)", "Text (T)", "Hand (H)", "Shaders"}));
    // The separator lies between Hand and the shaders.
    QWidget* line = find("toolbar-separator");
    ASSERT_NE(line, nullptr);
    // After the sort, index 7 is Hand and index 8 the shaders. The line's place is mapped to the
    // bar, the coordinates in which the buttons' geometry is read.
    EXPECT_GT(line->mapTo(bar, QPoint()).y(), buttons[7]->geometry().bottom());
    EXPECT_LT(line->mapTo(bar, QPoint()).y(), buttons[8]->y());

    int changes = 0;
    // Counting lasts as long as this Subscription lives. It is declared after changes, so it is
    // dropped before the counter it writes to.
    Subscription counting =
        editor_->subscribe([&](EditorEvent event) { changes += event == EditorEvent::ToolChanged; });
    const auto selected = [&] {
        std::vector<std::string> on;
        for (QToolButton* button : buttons)
            if (button->isChecked()) on.push_back(button->objectName().toStdString());
        return on;
    };
    EXPECT_EQ(selected(), std::vector<std::string>{"tool-Move"});
    // A second click would normally uncheck a checkable button. The active tool must stay marked,
    // and the editor must send no event for it.
    click(find("tool-Move"));
    EXPECT_EQ(changes, 0) << "the active tool clicked";
    EXPECT_EQ(selected(), std::vector<std::string>{"tool-Move"});
    click(find("tool-Pen"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor_->tool, Tool::Pen);
    EXPECT_EQ(selected(), std::vector<std::string>{"tool-Pen"});
    click(find("tool-Hand"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(editor_->tool, Tool::Hand);
    EXPECT_EQ(selected(), std::vector<std::string>{"tool-Hand"});
    // A tool chosen elsewhere (its key on the canvas) shows too.
    editor_->set_tool(Tool::Text);
    // This change did not come from the bar, so the bar has to learn of it from the editor;
    // settling gives it time to do so.
    settle();
    EXPECT_EQ(selected(), std::vector<std::string>{"tool-Text"});
}

TEST_F(WorkspaceLayout, TheShadersButtonOpensThePicker) {
    // The previews' jobs wait on a channel nobody renders from: no GPU thread outlives the test.
    std::shared_ptr<images::ShaderJobChannel> jobs;
    // This worker starts no thread: it keeps the channel and reports success. The picker can then
    // queue its previews as usual, and no notice about a failed start appears.
    editor_->images.shaders.set_worker([&jobs](images::ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
        jobs = args.jobs;
        return true;
    });
    click(find("tool-shaders"));
    settle();
    EXPECT_TRUE(window_->notices().empty());
    EXPECT_EQ(window_->dialog_titles(), std::vector<std::string>{"Shaders"});
    EXPECT_NE(window_->findChild<QWidget*>("shader-mesh-gradient"), nullptr);
    // The button opens a dialog and is not a tool, so it must not look chosen afterwards.
    EXPECT_FALSE(find("tool-shaders")->property("checked").toBool());
}

// ---- The zoom label ----

TEST_F(WorkspaceLayout, TheZoomLabelReadsTheWholePercentCentredAndGoesAfterItsDeadline) {
    struct Case {
        float zoom;
        const char* text;
    };
    // The percentage is rounded, not cut: 33.3 gives 33, while 12.5 goes up to 13.
    for (const Case& c : {Case{0.333f, "33%"}, Case{1.0f, "100%"}, Case{0.125f, "13%"}}) {
        SCOPED_TRACE(c.text);
        editor_->set_zoom(c.zoom);
        settle();
        ASSERT_TRUE(zoom_label()->isVisible());
        EXPECT_EQ(zoom_label()->text(), c.text);
        const QRect box = zoom_label()->geometry();
        // One pixel of slack, since an odd and an even width cannot share an exact centre.
        EXPECT_LE(std::abs(box.center().x() - area()->width() / 2), 1);
        // bottom() is the last pixel inside, so one is added to measure the gap of 16 px below the
        // label.
        EXPECT_EQ(area()->height() - (box.bottom() + 1), 16);
        advance(500ms);
    }
    // With the 500 ms of the last pass, 1420 ms have gone by since the last zoom, which is past
    // the label's deadline.
    advance(920ms);
    EXPECT_FALSE(zoom_label()->isVisible());
    // It stays centred with the inspector hidden too.
    ASSERT_TRUE(key("secondary-alt-2").ok());
    editor_->set_zoom(0.5f);
    settle();
    // With the inspector hidden the area grows from 920 to 1192 px, so its centre moves from 460
    // to 596 and the label has to follow.
    EXPECT_LE(std::abs(zoom_label()->geometry().center().x() - area()->width() / 2), 1);
}

// ---- Pictures ----

TEST_F(WorkspaceLayout, PicturesLightAndDark) {
    for (int i = 0; i < 2; ++i) workspace_->add_artboard();
    // Clears the selection so that the pictures show the artboards without selection marks.
    editor_->select({});
    advance(1s);
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        settle();
        shoot(window_, "both-panels-" + name);
        ASSERT_TRUE(key("secondary-alt-1").ok());
        shoot(window_, "left-hidden-" + name);
        ASSERT_TRUE(key("secondary-alt-2").ok());
        shoot(window_, "both-hidden-" + name);
        // Both panels are hidden at this point, so the key brings both back. The theme tab clicked
        // below needs the left one.
        ASSERT_TRUE(key("secondary-\\").ok());
        workspace_->zoom_in();
        settle();
        ASSERT_TRUE(zoom_label()->isVisible());
        shoot(window_, "zoom-label-" + name);
        // Lets the zoom label go, so it is not in the next picture.
        advance(1s);
        click(find("left-tab-Theme"));
        hover(find("tool-Frame"));
        shoot(window_, "theme-open-" + name);
        // Returns to the tab the pass began with, so the dark pictures start from the same state
        // as the light ones.
        click(find("left-tab-Layers"));
    }
}

// ---- The script driver's target ----

TEST(WorkspaceLayoutScript, TheTargetStagesThePicturesStates) {
    application();
    QProcess script;
    // The steps run in one process, so each dump shows what the steps before it left behind.
    // Dragging by 500 asks for 248 + 500 = 748 and stops at 420, a width the later dumps rely on.
    script.start(
        OLVIK_UI_SCRIPT,
        {"--target", "workspace", "--size", "1440x860", "--fake-clock", "--run",
         "dump layout; divider 1 500; click toggle-layers; dump layout; click hide-inspector; dump layout; "
         "click toggle-inspector; click toggle-layers; click left-tab-Theme; click tool-Pen; action ZoomIn; "
         "dump layout; dump workspace"});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::ordered_json> dumps;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        auto parsed = nlohmann::ordered_json::parse(line.toStdString());
        // The driver writes one JSON value per line. Only a dump has an object as its result, so
        // replies to the other commands are passed over, and four layout dumps and one workspace
        // dump remain.
        if (parsed.contains("result") && parsed["result"].is_object()) dumps.push_back(parsed["result"]);
    }
    ASSERT_EQ(dumps.size(), 5u);
    EXPECT_EQ(dumps[0]["left"], 248);
    EXPECT_EQ(dumps[0]["inspector"], 272);
    EXPECT_EQ(dumps[0]["toolbar"][0], 8);
    EXPECT_EQ(dumps[0]["toolbar"][1], 3);
    EXPECT_EQ(dumps[0]["toggles"].size(), 0u);
    EXPECT_EQ(dumps[0]["selected_tool"], "tool-Move");
    // The left panel dragged to its bound, then hidden.
    EXPECT_EQ(dumps[1]["left"], 0);
    EXPECT_EQ(dumps[1]["toolbar"][1], 48);
    ASSERT_EQ(dumps[1]["toggles"].size(), 1u);
    EXPECT_EQ(dumps[1]["toggles"][0]["tooltip"], "Show Layers (Ctrl+Alt+1)");
    EXPECT_EQ(dumps[1]["toggles"][0]["at"][0], 8);
    EXPECT_EQ(dumps[1]["toggles"][0]["at"][1], 8);
    // Both hidden: the canvas with the tool bar and the two floating toggles.
    EXPECT_EQ(dumps[2]["canvas"], 1440);
    ASSERT_EQ(dumps[2]["toggles"].size(), 2u);
    EXPECT_EQ(dumps[2]["toggles"][1]["tooltip"], "Show Inspector (Ctrl+Alt+2)");
    // 1440 less the 4 px gap and the 34 px of the box puts its left edge at 1402.
    EXPECT_EQ(dumps[2]["toggles"][1]["at"][0], 1440 - 4 - 34);
    EXPECT_EQ(dumps[2]["toggles"][1]["at"][1], 4);
    // Shown again at the width it was dragged to, with Theme open, Pen chosen and the zoom showing.
    EXPECT_EQ(dumps[3]["left"], 420);
    EXPECT_EQ(dumps[3]["inspector"], 272);
    EXPECT_EQ(dumps[3]["selected_tool"], "tool-Pen");
    // The label is still up because the script runs on a fake clock and none of its steps moves
    // the time.
    EXPECT_FALSE(dumps[3]["zoom_label"].is_null());
    EXPECT_EQ(dumps[4]["left_tab"], "Theme");
    // One ZoomIn step takes the view to 125%, and the workspace dump reports the label by its
    // text.
    EXPECT_EQ(dumps[4]["zoom_label"], "125%");
}

}  // namespace
}  // namespace olvik::ui_test
