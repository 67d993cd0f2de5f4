// Exports and Copy as PNG from a window that closes, or a program whose editor goes, while the picture is
// being made: the render ends with the toolkit's reason and touches nothing that went away.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "app/async/task_target.h"
#include "app/documents/list.h"
#include "app/export/copy_png.h"
#include "app/export/editor_render.h"
#include "app/export/notify.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "qt_loop.h"

namespace olvik::exports {
namespace {

using design_core::NodeId;

// A blurred layer with a rotated child: its render waits for the child's effect stage on the background
// pool, which is where a window closes in these tests, and the layer's own effect image is still to come.
constexpr const char* kLayer =
    "<div style=\"width: 40px; height: 30px; background-color: #06c; filter: blur(2px)\"><div style=\"width: "
    "10px; height: 10px; background-color: red; transform: rotate(10deg)\"></div></div>";

NodeId add_layer(Editor& editor) {
    auto parsed = design_core::testing::read_html_fragment(kLayer);
    EXPECT_TRUE(parsed.ok());
    auto ids = design_core::ops::insert_nodes(editor.document, std::nullopt, design_core::ops::InsertMode::Append,
                                              parsed.value(), {0, 0});
    EXPECT_TRUE(ids.ok());
    editor.ensure_layout();
    return ids.value().front();
}

class WindowReach : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        documents::Documents::close_all();
    }
    void TearDown() override { documents::Documents::close_all(); }

    // A new design with its tab in place, and the root of its window.
    static std::pair<std::optional<documents::OpenDoc>, kit::WindowRoot*> new_design() {
        auto doc = documents::new_document();
        QCoreApplication::processEvents();
        return {doc, doc ? documents::root_of(doc->window) : nullptr};
    }
};

TEST_F(WindowReach, TheToolkitsReasons) {
    EXPECT_EQ(async::window_unavailable(nullptr), "window not found");
    QWidget window;
    EXPECT_EQ(async::window_unavailable(&window), std::nullopt);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    async::Reach headless = async::reach_of(editor, nullptr);
    EXPECT_FALSE(headless());  // no window to lose
    auto shown = std::make_unique<QWidget>();
    async::Reach windowed = async::reach_of(editor, shown.get());
    EXPECT_FALSE(windowed());
    shown.reset();
    ASSERT_TRUE(windowed());
    EXPECT_EQ(windowed()->message, "window not found");
    EXPECT_FALSE(windowed()->released);
    editor.reset();
    ASSERT_TRUE(headless());
    EXPECT_EQ(headless()->message, "window not found");
    EXPECT_TRUE(headless()->released);
}

// The window closes while the layer's effect image is in the background stage; the editor goes with it
// unless something else holds it.
TEST_F(WindowReach, AnExportWhoseWindowClosesEndsWithTheReason) {
    struct Case {
        const char* name;
        bool keep_editor;
    };
    for (const Case& c : {Case{"editor kept", true}, Case{"editor released", false}}) {
        SCOPED_TRACE(c.name);
        auto [doc, window] = new_design();
        ASSERT_TRUE(doc);
        const NodeId layer = add_layer(*doc->editor);
        WeakEditor weak = doc->editor;
        EditorHandle kept = c.keep_editor ? doc->editor : nullptr;
        auto task = render(doc->editor, layer, 2, true);
        doc.reset();
        bool finished = false;
        task.start([&] { finished = true; });
        EXPECT_FALSE(finished);  // waiting for the background stage
        delete window;
        ASSERT_TRUE(testing::run_until([&] { return finished; }));
        ASSERT_FALSE(task.result().ok());
        EXPECT_EQ(task.result().error(), "window not found");
        EXPECT_EQ(weak.expired(), !c.keep_editor);
        if (kept) {
            // Nothing is left asked for, the layer's own request included: a later frame or export may
            // render them again.
            for (NodeId id : kept->document.descendants(layer)) {
                const effects::Entry* entry = kept->effects.entry(id);
                ASSERT_NE(entry, nullptr);
                EXPECT_FALSE(entry->requested);
            }
        }
    }
}

TEST_F(WindowReach, DocumentNoticesShowInTheirWindowWithTheirKind) {
    auto [doc, window] = new_design();
    ASSERT_TRUE(doc);
    std::shared_ptr<WindowSide> side = documents::window_side(doc->window);
    side->notify(NoticeKind::Error, "Could not save: disk full");
    side->notify(NoticeKind::Success, "Saved Card.olvik");
    QCoreApplication::processEvents();  // notices show once the current event has been handled
    EXPECT_EQ(window->notices(), (std::vector<kit::Notice>{{NoticeKind::Error, "Could not save: disk full"},
                                                         {NoticeKind::Success, "Saved Card.olvik"}}));
    exports::notify(window, NoticeKind::Warning, "Exported with missing fonts");
    EXPECT_EQ(window->notices().back(), (kit::Notice{NoticeKind::Warning, "Exported with missing fonts"}));
    QPointer<kit::WindowRoot> gone = window;
    delete window;
    exports::notify(gone, NoticeKind::Error, "late");  // the window has gone: nothing
    EXPECT_TRUE(gone.isNull());
}

TEST_F(WindowReach, CopyAsPngFromAWindow) {
    auto [doc, root] = new_design();
    ASSERT_TRUE(doc);
    QPointer<kit::WindowRoot> window = root;
    const NodeId layer = add_layer(*doc->editor);
    doc->editor->export_scale = 1;

    // Nothing selected: nothing happens.
    QGuiApplication::clipboard()->setText("kept");
    copy_png(doc->editor, window);
    testing::run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(window->notices().empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

    doc->editor->selection = {layer};
    copy_png(doc->editor, window);
    ASSERT_TRUE(testing::run_until([&] { return !window->notices().empty(); }));
    EXPECT_EQ(window->notices(), (std::vector<kit::Notice>{{NoticeKind::Success, "Copied as PNG"}}));
    const QImage copied = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG");
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.width(), 40);  // a top-level layer at its own frame, at scale 1
    EXPECT_EQ(copied.height(), 30);

    // The window closes before the picture is made: no notice anywhere, the clipboard as it was.
    QGuiApplication::clipboard()->setText("kept");
    WeakEditor weak = doc->editor;
    copy_png(doc->editor, window);
    doc.reset();
    delete window.data();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(testing::run_until([&] { return weak.expired(); }));
    testing::run_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

}  // namespace
}  // namespace olvik::exports
