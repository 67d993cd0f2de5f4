// Files dropped on the canvas of a workspace, pasted picture files and pictures, and the Import command's
// pictures, through the window on the offscreen platform: pictures at their natural pixel size where
// they land (into the frame under the pointer with insets in hundredths, or as top-level layers stepping
// right), one undo step, one error notice for the unreadable ones; designs opened, pages imported at the
// drop point, everything else ignored, whatever the tool or gesture; a paste that carried script says in
// one warning notice what the design left out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/transfer/file_drop.h"
#include "app/file/insertion.h"
#include "app/documents/list.h"
#include "app/file/import.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/support/qt_loop.h"
#include "app/workspace/workspace.h"
#include "design-core/html/standalone.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using canvas::CanvasView;
using design_core::NodeId;
namespace fs = std::filesystem;

// Turns the event loop until done() holds or the limit passes. Only on success does it settle once
// more, so the checks after it see the follow-up work finished too. A false result leaves the
// state as it was at the limit, so callers wrap it in ASSERT_TRUE.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = testing::kHangBound) {
    if (!testing::run_until(done, limit)) return false;
    settle();
    return true;
}

// Designs opened as the drop asks: each path looked up, and brought to the front as if already open.
class OpenLog final : public DocumentsSide {
  public:
    // Paths in the order they were asked for; a path asked for twice would stand here twice.
    std::vector<std::string> looked_up;

    // The tab number is the count after the new path is added, so the first path gets 1, the
    // second 2. Both pointers stay null: there is no editor or window behind such a tab.
    std::optional<DocTab> open_doc_for(std::string_view path) override {
        looked_up.emplace_back(path);
        return DocTab{looked_up.size(), nullptr, nullptr};
    }
    std::optional<DocTab> active() override { return std::nullopt; }
    std::optional<DocTab> new_document() override { return std::nullopt; }
    void activate(const DocTab&) override {}
    void notify(const DocTab*, NoticeKind, std::string) override {}
    std::optional<async::OneshotReceiver<UnlockAnswer>> ask_unlock(
        const DocTab*, std::string, std::shared_ptr<const std::vector<std::uint8_t>>) override {
        return std::nullopt;
    }
    // The sender dies when this returns, so the receiver handed out can never be given any files.
    async::OneshotReceiver<std::vector<std::string>> choose_files() override {
        auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
        return std::move(receiver);
    }
};

// At zoom 1 and pan (0, 0), view points are canvas points:
//   Board 500,300 300 × 200, padding 20, border 3 (block) ─ Note (a text)
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"width: 300px; height: 200px; padding: 20px; border: 3px solid #888888; "
    "background-color: #ffffff\"><p data-name=\"Note\" style=\"margin: 0\">Note</p></div>";

// Each test starts from a shown, active window holding the Board design, with the camera at zoom 1
// and no pan, a fresh temporary folder and a clock that the test moves itself. Loading goes on
// after a drop or paste has returned, so tests take their counts first, act, wait for the result
// and only then look up layers by name.
class CanvasDropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both variables go before application() is called, because Qt looks at the environment
        // when its application object is made.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        // Installed before the editor and window are created, so both meet this clock from the
        // start. It then moves only when frame() advances it.
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        // The process number keeps test processes running side by side out of each other's files.
        // Tests of one process share the name, which works because TearDown removes the folder
        // after each.
        folder = fs::temp_directory_path() / ("olvik-drop-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        auto parsed = design_core::testing::read_html_fragment(kBoard);
        // A failed ASSERT leaves SetUp at once. The test body is then skipped but TearDown still
        // runs, possibly with root still null, which delete accepts.
        ASSERT_TRUE(parsed.ok());
        // No parent is given, so Board becomes a top-level layer with its corner at 500,300. The
        // offsets expected in the tests are worked out from this point.
        ASSERT_TRUE(design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                   design_core::ops::InsertMode::Append, parsed.value(),
                                                   {500, 300})
                        .ok());
        // The insertion went straight to the document, so the editor has to be told of it.
        editor->changed();
        root = documents::root_of(documents::open_window()->window);
        space = new workspace::Workspace(editor, root);
        root->set_content(space);
        root->resize(1280, 800);
        root->show();
        root->activateWindow();
        // Pastes are sent as key presses, which need a window that is exposed and active before
        // the canvas can take the focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        view = space->canvas();
        frame();
        // Cleared after the first frame and before the camera is set, so that no fit still waiting
        // replaces the zoom and pan the tests count on.
        editor->pending_fit.reset();
        camera(Camera{0, 0, 1});
        view->setFocus(Qt::OtherFocusReason);
        opened = std::make_shared<OpenLog>();
        // From here on the canvas asks the log to open designs instead of the window, so a test
        // can read which paths were asked for without any design being loaded.
        view->set_documents_side(opened);
        settle();
    }
    // The window goes first and the loop settles while the editor and the clock are still there
    // for whatever the closing sets off. The clock is uninstalled only after the editor is
    // released, and the folder goes last, when nothing is left to read from it.
    void TearDown() override {
        delete root;
        root = nullptr;
        settle();
        editor.reset();
        async::install_clock(nullptr);
        fs::remove_all(folder);
    }

    // Passes exactly one frame of time. The first settle lets work already queued ask for a frame,
    // the advance makes it due, and the second settle runs it; without the first, a request still
    // in the queue would miss the tick.
    void frame() {
        settle();
        clock->advance(async::Clock::frame);
        settle();
    }
    // Sets the camera directly, then notifies and passes a frame so that the view has taken it up
    // before the next event. A view point maps to the canvas as (view − pan) / zoom: at pan 100
    // and zoom 2, view x 513 is canvas x 206.5.
    void camera(Camera c) {
        editor->camera = c;
        editor->notify();
        frame();
    }
    // Writes a picture in one flat colour and returns its path. The format has no alpha channel,
    // so the same image can be saved as JPG too. The layer made from it is named after the file
    // without its extension, which is how tests find it: wide.png becomes "wide".
    std::string picture(const std::string& name, int width, int height, const char* format = "PNG") {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), format));
        return path;
    }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path reaches the caller.
        std::ofstream(path) << text;
        return path;
    }
    // Text containing "://" is taken as an address as it stands, anything else as a local path.
    // The caller owns the result: drop_at holds it in a unique_ptr, while the paste tests hand it
    // to the clipboard, which takes it over.
    static QMimeData* urls(const std::vector<std::string>& paths) {
        auto* data = new QMimeData;
        QList<QUrl> list;
        for (const std::string& path : paths)
            list.push_back(path.find("://") != std::string::npos
                               ? QUrl(QString::fromStdString(path))
                               : QUrl::fromLocalFile(QString::fromStdString(path)));
        data->setUrls(list);
        return data;
    }
    // The files dropped at view point `at`; true when the canvas took them.
    bool drop_at(const std::vector<std::string>& paths, QPoint at) {
        std::unique_ptr<QMimeData> data(urls(paths));
        // The answer says only whether the drop was accepted, not that anything has landed, so
        // callers still wait for the layers or notices. The dropped data itself is freed when this
        // function returns.
        const bool taken = ui_test::drop(view, *data, at);
        settle();
        return taken;
    }
    // Waits until the design holds `more` top-level layers more than `before`, or the selection has `n`.
    bool roots_grow(std::size_t before, std::size_t more) {
        // Compares with at least, so extra layers end the wait too. Tests that need an exact
        // number check it again afterwards.
        return wait_for([&] { return editor->document.roots().size() >= before + more; });
    }
    // Searches each top-level layer and what lies below it, and returns the first match, so names
    // have to be unique within a test. A missing name is recorded as a failure without stopping
    // the test, and an empty id comes back.
    NodeId named(const std::string& name) const {
        for (NodeId top : editor->document.all_roots())
            for (NodeId id : editor->document.descendants(top))
                if (editor->document.get(id)->name == name) return id;
        ADD_FAILURE() << "no layer " << name;
        return {};
    }
    // Reads the layer's own style, not the laid out result. "unset" stands for a property that is
    // not there, which lets a test check for absence with an ordinary comparison.
    std::string css(NodeId id, const char* property) const {
        return std::string(editor->document.get(id)->style.get(property).value_or("unset"));
    }
    // Asked for top-level layers only, as at() needs an entry for the id. Layers inside a frame
    // are checked by their left and top instead.
    design_core::Point place(NodeId id) const { return editor->document.positions().at(id); }
    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const kit::Notice& notice : root->notices()) texts.push_back(notice.text);
        return texts;
    }

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    // Deleted by TearDown. The workspace is created under it and the view is taken from the
    // workspace, so neither pointer may be used once this one is gone.
    kit::WindowRoot* root = nullptr;
    workspace::Workspace* space = nullptr;
    CanvasView* view = nullptr;
    std::shared_ptr<OpenLog> opened;
    fs::path folder;
};

TEST_F(CanvasDropTest, PicturesLandAtTheirPixelSizesSideBySideSelectedAsOneStep) {
    const std::string wide = picture("wide.png", 1200, 800);
    const std::string square = picture("square.jpg", 300, 300, "JPG");
    const std::size_t roots = editor->document.roots().size();
    // Taken before the drop, so that the step added by two pictures together can be told from one
    // step for each.
    const std::size_t steps = editor->document.undo_steps().size();
    ASSERT_TRUE(drop_at({wide, square}, {100, 50}));
    ASSERT_TRUE(roots_grow(roots, 2));
    const NodeId a = named("wide"), b = named("square");
    EXPECT_EQ(place(a), (design_core::Point{100, 50}));
    // 100 + 1200 for the first picture + a gap of 40 = 1340; the top stays the same.
    EXPECT_EQ(place(b), (design_core::Point{1340, 50}));
    EXPECT_EQ(css(a, "width"), "1200px");
    EXPECT_EQ(css(a, "height"), "800px");
    EXPECT_EQ(css(b, "width"), "300px");
    EXPECT_EQ(css(b, "height"), "300px");
    EXPECT_EQ(*editor->document.get(a)->content.image_src(), wide)
        << "dropped files are referenced, not copied";
    // The selection follows the order in which the files were dropped.
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{a, b}));
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
    // A single undo has to take both pictures away again.
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(editor->document.roots().size(), roots);
}

TEST_F(CanvasDropTest, ADrawingWithoutASizeMakesTheNextStart140Further) {
    const std::string bare = file("bare.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>");
    const std::string sized =
        file("sized.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"></svg>");
    const std::string dot = picture("dot.png", 4, 4);
    const std::size_t roots = editor->document.roots().size();
    ASSERT_TRUE(drop_at({bare, sized, dot}, {110, 120}));
    ASSERT_TRUE(roots_grow(roots, 3));
    EXPECT_EQ(place(named("bare")), (design_core::Point{110, 120}));
    // A drawing without a size counts as 100 wide for the stepping: 110 + 100 + 40 = 250.
    EXPECT_EQ(place(named("sized")), (design_core::Point{250, 120}));
    EXPECT_EQ(place(named("dot")), (design_core::Point{320, 120}));  // 30 + 40 after the sized drawing
}

TEST_F(CanvasDropTest, OntoAFrameInsetsInHundredthsFromItsPaddingCorner) {
    // The padding corner of Board is at 503, 303; a pan of −0.456 puts view x 513 at canvas 513.456.
    camera(Camera{-0.456f, 0, 1});
    const std::string dot = picture("dot.png", 10, 10);
    const std::string dash = picture("dash.png", 20, 10);
    ASSERT_TRUE(drop_at({dot, dash}, {513, 353}));
    // Waits on the selection, because pictures that go into a frame do not add to the top-level
    // layers.
    ASSERT_TRUE(wait_for([&] { return editor->selection.size() == 2; }));
    const NodeId board = named("Board");
    const NodeId a = named("dot"), b = named("dash");
    EXPECT_EQ(*editor->document.get(a)->parent, board);
    EXPECT_EQ(*editor->document.get(b)->parent, board);
    EXPECT_EQ(css(a, "position"), "absolute");
    // 513.456 − 503 = 10.456, rounded to hundredths. An absolute inset is measured from the inner
    // edge of the border, so Board's 20px padding plays no part.
    EXPECT_EQ(css(a, "left"), "10.46px");
    // There is no vertical pan, so this is 353 − 303 = 50, written without decimals.
    EXPECT_EQ(css(a, "top"), "50px");
    // The unrounded inset is carried on: 10.456 + 10 + 40 = 60.456, which rounds to 60.46.
    EXPECT_EQ(css(b, "left"), "60.46px");  // 10 + 40 further
    EXPECT_EQ(css(a, "right"), "unset");
}

TEST_F(CanvasDropTest, AnUnreadableFileIsNamedInOneNoticeAndTheOthersLand) {
    const std::string good = picture("good.png", 8, 8);
    // The extension promises a picture but the content is plain text, so the failure can only come
    // from reading the file. The next one fails for having no content at all.
    const std::string bad = file("broken.png", "this is no picture");
    const std::string worse = file("empty.gif", "");
    const std::size_t roots = editor->document.roots().size();
    ASSERT_TRUE(drop_at({good, bad, worse}, {200, 200}));
    ASSERT_TRUE(wait_for([&] { return !notices().empty(); }));
    // Not waited for: by the time the notice shows, the good picture must already be in the
    // design.
    EXPECT_EQ(editor->document.roots().size(), roots + 1);
    // Both names share one notice, a line for each, in the order of the drop.
    EXPECT_EQ(notices(), (std::vector<std::string>{"broken.png is not an image Olvik can read\n"
                                                   "empty.gif is not an image Olvik can read"}));
}

TEST_F(CanvasDropTest, AFrameOfAnotherPageTakesNothing) {
    // Looked up while its page is still the one shown; the id is then used after the switch to the
    // new page.
    const NodeId board = named("Board");
    const std::size_t page = editor->add_page();
    editor->show_page(page);
    frame();
    media::Media item{"<img data-name=\"Stale\" src=\"x.png\" style=\"width: 5px; height: 5px\">",
                      std::nullopt, images::PixelSize{5, 5}};
    // Calls the insertion directly with a drop point that names Board, as when the shown page
    // changes between the drop and the landing. The frame is not on the shown page, so the picture
    // has to become a top-level layer at 30,40 there. It happens within the call, so no wait
    // follows.
    file::insert_media(*editor, {item}, file::DropPoint{{30, 40}, board});
    const NodeId stale = named("Stale");
    EXPECT_FALSE(editor->document.get(stale)->parent);
    EXPECT_EQ(editor->document.page_of(stale), page);
    EXPECT_EQ(place(stale), (design_core::Point{30, 40}));
}

TEST_F(CanvasDropTest, PastedPictureFilesAreCentredOnTheViewportAsOneStep) {
    const std::string one = picture("one.png", 40, 30);
    const std::string two = picture("two.png", 50, 30);
    // A pan and a zoom other than 1, so that a centre worked out in view pixels instead of canvas
    // units would miss.
    camera(Camera{100, 60, 2});
    const std::size_t steps = editor->document.undo_steps().size();
    auto* data = urls({one, two});
    // The clipboard now offers files and text at once, and the files have to win.
    data->setText("words that lose");
    QApplication::clipboard()->setMimeData(data);
    settle();
    ASSERT_TRUE(key("secondary-v").ok());
    ASSERT_TRUE(wait_for([&] { return editor->selection.size() == 2; }));
    const NodeId a = named("one");
    EXPECT_FALSE(editor->document.get(a)->parent);
    // The middle of the viewport taken back to the canvas as (half − pan) / zoom: a viewport 1000
    // wide would give (500 − 100) / 2 = 200.
    const design_core::Point centre{(editor->viewport.width / 2 - 100) / 2,
                                    (editor->viewport.height / 2 - 60) / 2};
    EXPECT_FALSE(editor->document.get(named("two"))->parent);
    // The two together, centred on it to the whole pixel.
    frame();
    // The layout knows the new layers only after the frame passed just above.
    const design_core::Rect ra = editor->layout->get(a)->rect, rb = editor->layout->get(named("two"))->rect;
    const float left = std::min(ra.x, rb.x), right = std::max(ra.x + ra.w, rb.x + rb.w);
    const float top = std::min(ra.y, rb.y), bottom = std::max(ra.y + ra.h, rb.y + rb.h);
    // Moving the pair to a whole pixel shifts its centre by at most half a pixel, hence the
    // tolerance.
    EXPECT_NEAR((left + right) / 2, centre.x, 0.5);
    EXPECT_NEAR((top + bottom) / 2, centre.y, 0.5);
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
}

TEST_F(CanvasDropTest, PastedPicturesOfEachRouteLandWithTheirBytes) {
    struct Case {
        const char* mime;
        QByteArray bytes;
        // False for the drawing, which comes in as an SVG layer with no stored picture bytes to
        // check.
        bool raster;
    };
    // Encodes a plain blue picture in memory, so the expected size can later be read from the very
    // bytes that were pasted.
    auto encoded = [](const char* format, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const std::vector<Case> cases = {
        {"image/png", encoded("PNG", 7, 5), true},
        {"image/bmp", encoded("BMP", 6, 4), true},
        {"image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"9\"></svg>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        // The case before left its picture selected; each paste here starts with nothing selected.
        editor->select({});
        auto* data = new QMimeData;
        data->setData(c.mime, c.bytes);
        QApplication::clipboard()->setMimeData(data);
        settle();
        const std::size_t roots = editor->document.roots().size();
        ASSERT_TRUE(key("secondary-v").ok());
        ASSERT_TRUE(roots_grow(roots, 1));
        // A new top-level layer is added at the end, so the last one is the one just pasted.
        const NodeId pasted = editor->document.roots().back();
        EXPECT_EQ(editor->selection, std::vector<NodeId>{pasted});
        const design_core::Node* node = editor->document.get(pasted);
        if (!c.raster) {
            EXPECT_EQ(node->name, "SVG");
            continue;
        }
        EXPECT_EQ(node->name, "Image");
        // A pasted picture has no path to refer to, so its source is a made-up name, and its bytes
        // must be kept in the editor under that same name.
        const std::string src = *node->content.image_src();
        EXPECT_TRUE(src.starts_with("pasted-")) << src;
        EXPECT_EQ(editor->images.sources.count(src), 1u);
        const QImage image = QImage::fromData(c.bytes);
        EXPECT_EQ(css(pasted, "width"), std::to_string(image.width()) + "px");
        EXPECT_EQ(css(pasted, "height"), std::to_string(image.height()) + "px");
    }
}

TEST_F(CanvasDropTest, PicturesGoIntoTheFrameAndAPageIsImportedAtTheSamePoint) {
    const std::string a = picture("a.png", 10, 10);
    const std::string b = picture("b.png", 10, 10);
    const std::string page = file("page.html", "<html><body><h1>Imported here</h1></body></html>");
    const std::size_t roots = editor->document.roots().size();
    // 600,400 lies inside Board, which spans 500 to 800 across and 300 to 500 down. The pictures
    // go into it, while the page becomes a top-level layer even though the pointer is over a
    // frame.
    ASSERT_TRUE(drop_at({a, page, b}, {600, 400}));
    // Exactly one more, as only the page may add a top-level layer. The pictures are waited for
    // separately, so either may arrive first.
    ASSERT_TRUE(wait_for([&] { return editor->document.roots().size() == roots + 1; }));
    ASSERT_TRUE(wait_for([&] {
        auto kids = editor->document.children(named("Board"));
        // Note, which was there from the start, and the two pictures.
        return kids.size() == 3;
    }));
    EXPECT_EQ(*editor->document.get(named("a"))->parent, named("Board"));
    EXPECT_EQ(*editor->document.get(named("b"))->parent, named("Board"));
    const NodeId imported = editor->document.roots().back();
    EXPECT_EQ(place(imported), (design_core::Point{600, 400}));
}

TEST_F(CanvasDropTest, DesignFilesOpenByTheirExtensionAndOtherFilesAndAddressesAreIgnored) {
    const std::size_t roots = editor->document.roots().size();
    const std::string upper = file("X.OLVIK", "");
    const std::string bare = file(".olvik", "");
    const std::string notes = file("notes.txt", "words");
    ASSERT_TRUE(drop_at({upper, bare, notes}, {200, 200}));
    ASSERT_TRUE(wait_for([&] { return !opened->looked_up.empty(); }));
    // The extension matches whatever its case. A file called just ".olvik" has a name but no
    // extension, so it is not opened, and the text file is passed over.
    EXPECT_EQ(opened->looked_up, std::vector<std::string>{upper});
    // An address of the web is skipped; a drop of nothing but addresses is refused.
    const std::string dot = picture("dot.png", 3, 3);
    // Refused by the canvas itself, so nothing has to be waited for.
    EXPECT_FALSE(drop_at({"http://example.com/a.png"}, {200, 200}));
    ASSERT_TRUE(drop_at({"http://example.com/b.png", dot}, {200, 200}));
    ASSERT_TRUE(roots_grow(roots, 1));
    // roots_grow would also accept more, so the exact count shows that the address added no layer
    // of its own.
    EXPECT_EQ(editor->document.roots().size(), roots + 1);
    EXPECT_EQ(*editor->document.get(editor->document.roots().back())->content.image_src(), dot);
    // Skipped files and addresses are passed over silently; only pictures that cannot be read are
    // reported.
    EXPECT_TRUE(notices().empty());
}

TEST_F(CanvasDropTest, ADropWorksWithThePenAndDuringATextEdit) {
    const std::string a = picture("a.png", 5, 5);
    const std::string b = picture("b.png", 5, 5);
    editor->set_tool(Tool::Pen);
    frame();
    const std::size_t roots = editor->document.roots().size();
    ASSERT_TRUE(drop_at({a}, {200, 200}));
    ASSERT_TRUE(roots_grow(roots, 1));
    editor->set_tool(Tool::Move);
    editor->select({named("Note")});
    frame();
    view->start_text_edit();
    // Makes sure the edit is really open, or the drop below would prove nothing about it.
    ASSERT_TRUE(view->text_edit());
    ASSERT_TRUE(drop_at({b}, {300, 200}));
    // Still counted from before the first drop, so the two pictures together make 2.
    ASSERT_TRUE(roots_grow(roots, 2));
    EXPECT_EQ(place(named("b")), (design_core::Point{300, 200}));
    // Selecting the picture closes the edit, its text kept.
    EXPECT_FALSE(view->text_edit());
    EXPECT_EQ(*editor->document.get(named("Note"))->content.text_value(), "Note");
}

TEST_F(CanvasDropTest, TheImportCommandsPicturesGoToTheNextFreePlace) {
    const std::string a = picture("a.png", 10, 10);
    const std::size_t roots = editor->document.roots().size();
    // Without a drop point, the import chooses the place itself. Notices would go to the window's
    // own side, not to the log set on the canvas.
    file::import_files(editor, {a}, std::nullopt, documents::window_side(root));
    ASSERT_TRUE(roots_grow(roots, 1));
    // Right of Board (500 + 300, its box sized by its border) by 80, at its top.
    EXPECT_EQ(place(named("a")), (design_core::Point{880, 300}));
    EXPECT_EQ(css(named("a"), "width"), "10px");
}

// A link to a Paper frame starts the Paper import instead of pasting its text; with no Paper running,
// its failure is the import's own notice.
TEST_F(CanvasDropTest, APaperLinkStartsItsImportInsteadOfPastingText) {
    const std::size_t roots = editor->document.roots().size();
    auto* data = new QMimeData;
    data->setText("https://app.paper.design/file/01ABC/2-3");
    QApplication::clipboard()->setMimeData(data);
    settle();
    ASSERT_TRUE(key("secondary-v").ok());
    ASSERT_TRUE(wait_for([&] { return !notices().empty(); }));
    // Only the start is compared, as the rest of the message depends on how the connection failed.
    EXPECT_TRUE(notices().front().starts_with("Could not import from Paper")) << notices().front();
    // Pasting the link as text would have added a layer here.
    EXPECT_EQ(editor->document.roots().size(), roots);
}


// Markup from a hostile page pasted with the keys: the layers come in as one step without what would
// run script, and one warning notice says what was left out; clean markup pastes without a notice.
TEST_F(CanvasDropTest, APasteThatCarriedScriptSaysWhatTheDesignLeftOut) {
    struct Case {
        const char* name;
        bool html_flavour;  // the item's HTML flavour, else its text
        const char* markup;
        const char* notice;  // none: no notice
    };
    // The cases cover both clipboard flavours and several ways in. The second writes its scheme in
    // mixed case with the colon as an entity, which HTML reads as an ordinary script address, and
    // it expects two sentences in one notice, in document order. The fourth carries the design's
    // own marker, which must not exempt it from the filter.
    const Case cases[] = {
        {"a handler from a page", false, "<button class=\"go\" onclick=\"alert(1)\">Go</button>",
         "Left out `onclick` on <button>: it would run script."},
        {"a disguised scheme and an image handler", true,
         "<div><a class=\"go\" href=\"JaVaScRiPt&colon;alert(1)\">x</a><img src=\"x.png\" onerror=\"alert(2)\"></div>",
         "Left out `href` on <a>: it would run script. Left out `onerror` on <img>: it would run script."},
        {"script inside svg markup", false,
         "<svg class=\"go\" width=\"20\" height=\"20\"><script>alert(3)</script><rect width=\"20\" height=\"20\"/></svg>",
         "Left out <script> in <svg>: it would run script."},
        {"the design's own form written elsewhere", false,
         "<!--olvik--><div class=\"go\" onmouseover=\"alert(4)\" style=\"width: 20px; height: 20px\"></div>",
         "Left out `onmouseover` on <div>: it would run script."},
        {"clean markup", true, "<p class=\"go\">plain words</p>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->select({});
        frame();
        // notices() returns copies of the texts, so withdrawing one does not disturb the loop.
        // Leftovers from the case before would otherwise satisfy the wait or spoil the count
        // below.
        for (const std::string& text : notices()) kit::withdraw(root, text);
        settle();
        ASSERT_TRUE(notices().empty());
        const std::size_t roots = editor->document.roots().size();
        const std::size_t steps = editor->document.undo_steps().size();
        auto* data = new QMimeData;
        // Only one flavour is set, so each case is certain to go through the route it is meant
        // for.
        if (c.html_flavour) data->setHtml(QString::fromUtf8(c.markup));
        else data->setText(QString::fromUtf8(c.markup));
        QApplication::clipboard()->setMimeData(data);
        settle();
        ASSERT_TRUE(key("secondary-v").ok());
        ASSERT_TRUE(roots_grow(roots, 1));
        EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
        if (c.notice) {
            // The notice may come after the layers, so it gets a wait of its own.
            ASSERT_TRUE(wait_for([&] { return !notices().empty(); }));
            ASSERT_EQ(root->notices().size(), 1u) << notices().back();
            EXPECT_EQ(root->notices()[0].kind, NoticeKind::Warning);
            EXPECT_EQ(root->notices()[0].text, c.notice);
        } else {
            // Nothing can be waited for when no notice is expected, so this looks once the layer
            // is in. The text after << is evaluated only on failure, when there is a first notice
            // to print.
            EXPECT_TRUE(notices().empty()) << notices().front();
        }
        // No script in the pasted layers; every other attribute stays.
        const NodeId pasted = editor->document.roots().back();
        const std::string html = design_core::html::node_to_html(editor->document, pasted, {});
        // "avascript" leaves out the first letter to match it in either case. A scheme in fully
        // mixed case would still show through "alert(", which each of the four script cases
        // contains.
        for (const char* script : {"onclick", "onerror", "onmouseover", "alert(", "avascript", "<script"})
            EXPECT_EQ(html.find(script), std::string::npos) << script << " in " << html;
        // Every case has this class somewhere in its markup, so removing the whole element or all
        // its attributes along with the script would fail here.
        EXPECT_NE(html.find("class=\"go\""), std::string::npos) << html;
    }
}

}  // namespace
}  // namespace olvik::ui_test
