// The canvas's hand-over of effect requests: one frame's requests go to one task, frames while it runs
// take nothing, and a window closed meanwhile ends the task without leaving requests behind.

#include "app/canvas/canvas_view.h"

#include <gtest/gtest.h>

#include "app/documents/list.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "qt_loop.h"

namespace olvik::canvas {
namespace {

using design_core::NodeId;

constexpr const char* kCards =
    "<div style=\"width: 40px; height: 30px; background-color: #06c; filter: drop-shadow(2px 3px 4px black)\"></div>"
    "<div style=\"width: 40px; height: 30px; background-color: #c60; filter: blur(2px)\"></div>"
    "<div style=\"width: 40px; height: 30px; background-color: #6c0; transform: rotate(20deg)\"></div>";

class CanvasEffects : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        documents::Documents::close_all();
        auto doc = documents::new_document();
        ASSERT_TRUE(doc);
        QCoreApplication::processEvents();  // the tab is added
        window = documents::root_of(doc->window);
        editor = doc->editor;
        auto parsed = design_core::testing::read_html_fragment(kCards);
        ASSERT_TRUE(parsed.ok());
        auto placed = design_core::ops::insert_nodes(editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                     parsed.value(), {0, 0});
        ASSERT_TRUE(placed.ok());
        ids = placed.value();
        editor->camera = Camera{0, 0, 2};
        view = new CanvasView(editor, window);
        view->resize(400, 300);
    }
    void TearDown() override { documents::Documents::close_all(); }

    void frame() {
        paint::RecordingScene scene;
        view->paint_frame(scene);
    }

    kit::WindowRoot* window = nullptr;
    EditorHandle editor;
    CanvasView* view = nullptr;
    std::vector<NodeId> ids;
};

TEST_F(CanvasEffects, OneTaskAtATimeRendersAFramesRequests) {
    int notified = 0;
    Subscription counting = editor->observe([&] { ++notified; });
    frame();
    EXPECT_TRUE(editor->effects.effects_running);
    EXPECT_TRUE(editor->effects.pending.empty());  // all three taken by the task
    frame();                                        // asks for nothing new while the task runs
    EXPECT_TRUE(editor->effects.pending.empty());
    ASSERT_TRUE(testing::run_until([&] { return !editor->effects.effects_running; }));
    EXPECT_EQ(notified, 4);  // after each request and at the end
    for (NodeId id : ids) {
        const effects::Entry* entry = editor->effects.entry(id);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->image);
        EXPECT_FALSE(entry->exact);
        EXPECT_FALSE(entry->failed);
        EXPECT_EQ(entry->image_key.quality, effects::quality_level(2));
    }
    // The next frame finds every image: no task.
    frame();
    EXPECT_FALSE(editor->effects.effects_running);
    EXPECT_TRUE(editor->effects.pending.empty());
}

TEST_F(CanvasEffects, AWindowClosedMidwayEndsTheTask) {
    frame();
    ASSERT_TRUE(editor->effects.effects_running);
    delete window;  // the view goes with it; this test still holds the editor
    ASSERT_TRUE(testing::run_until([&] { return !editor->effects.effects_running; }));
    for (NodeId id : ids) {
        const effects::Entry* entry = editor->effects.entry(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->requested);
    }

    // Released with the window: the task ends without touching the store that went with the editor.
    SetUp();
    WeakEditor weak = editor;
    frame();
    editor.reset();
    delete window;
    EXPECT_TRUE(weak.expired());
    testing::run_until([] { return false; }, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace olvik::canvas
